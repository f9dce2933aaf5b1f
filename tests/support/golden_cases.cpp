// Reading the golden cases' folders and hexadecimal files.
#include "support/golden_cases.h"

#include <algorithm>
#include <sstream>

namespace tarnel::tests {

std::vector<std::string> golden_case_names(const std::filesystem::path& cases) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(cases))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string bytes_from_hex(const std::string& text) {
  std::string bytes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string w; words >> w;) bytes.push_back(static_cast<char>(std::stoi(w, nullptr, 16)));
  }
  return bytes;
}

}  // namespace tarnel::tests
