// The golden cases as data: their names and the hexadecimal text of their
// expected binary files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnel::tests {

/// The names of the case folders under `cases`, sorted.
std::vector<std::string> golden_case_names(const std::filesystem::path& cases);

/// The arguments in the case folder's `cmd`, split at blanks.
std::vector<std::string> golden_case_arguments(const std::filesystem::path& dir);

/// A file the case expects after its run: its name relative to the run's
/// folder and its bytes (an `out/NAME.hex` file stands for NAME).
struct ExpectedFile {
  std::filesystem::path name;
  std::string bytes;
};

/// The files the case in `dir` expects, from its `out/` folder.
std::vector<ExpectedFile> golden_case_outputs(const std::filesystem::path& dir);

/// The bytes that hexadecimal text stands for: two digits a byte, separated
/// by blanks or newlines, '#' starting a comment to the end of the line.
std::string bytes_from_hex(const std::string& text);

}  // namespace tarnel::tests
