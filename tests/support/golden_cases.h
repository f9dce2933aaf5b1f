// The golden cases as data: their names and the hexadecimal text of their
// expected binary files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnel::tests {

/// The names of the case folders under `cases`, sorted.
std::vector<std::string> golden_case_names(const std::filesystem::path& cases);

/// The bytes that hexadecimal text stands for: two digits a byte, separated
/// by blanks or newlines, '#' starting a comment to the end of the line.
std::string bytes_from_hex(const std::string& text);

}  // namespace tarnel::tests
