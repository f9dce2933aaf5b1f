// Reading the golden cases' folders and hexadecimal files.
#include "support/golden_cases.h"

#include <algorithm>
#include <sstream>

#include "support/scratch.h"

namespace tarnel::tests {

std::vector<std::string> golden_case_names(const std::filesystem::path& cases) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(cases))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  // A directory lists its entries in no fixed order, so the sort is what gives the names the same
  // order on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> golden_case_arguments(const std::filesystem::path& dir) {
  std::vector<std::string> args;
  std::istringstream words(read_file(dir / "cmd"));
  for (std::string w; words >> w;) args.push_back(w);
  return args;
}

std::vector<ExpectedFile> golden_case_outputs(const std::filesystem::path& dir) {
  std::vector<ExpectedFile> files;
  // A case without an `out` folder expects no files; the walk below would throw on the missing
  // folder.
  if (!std::filesystem::exists(dir / "out")) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "out")) {
    if (!entry.is_regular_file()) continue;
    std::filesystem::path name = std::filesystem::relative(entry.path(), dir / "out");
    std::string bytes = read_file(entry.path());
    if (name.extension() == ".hex") {
      // Just the last extension goes: `out/prog.obj.hex` is expected as `prog.obj`, with its text
      // decoded to bytes.
      name.replace_extension();
      bytes = bytes_from_hex(bytes);
    }
    files.push_back({name, bytes});
  }
  return files;
}

std::string bytes_from_hex(const std::string& text) {
  std::string bytes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Without a '#', find gives npos and substr keeps the whole line; "0A FF # end" leaves two
    // words and so two bytes.
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string w; words >> w;) bytes.push_back(static_cast<char>(std::stoi(w, nullptr, 16)));
  }
  return bytes;
}

}  // namespace tarnel::tests
