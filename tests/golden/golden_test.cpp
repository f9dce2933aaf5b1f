// Whole-run cases: each folder under cases/ holds the command line (cmd),
// the expected console text (stdout) and exit status (status), the input
// files (in/) and the files expected after the run (out/). An expected file
// NAME.hex holds NAME's bytes as hexadecimal text ('#' starts a comment).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/assembler.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string bytes_from_hex(const std::string& text) {
  std::string bytes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    for (std::string w; words >> w;) bytes.push_back(static_cast<char>(std::stoi(w, nullptr, 16)));
  }
  return bytes;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TARNEL_GOLDEN_DIR))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, Run) {
  const fs::path dir = fs::path(TARNEL_GOLDEN_DIR) / GetParam();
  std::vector<std::string> args{"tarnel"};
  {
    std::istringstream words(read_file(dir / "cmd"));
    for (std::string w; words >> w;) args.push_back(w);
  }
  char scratch[] = "/tmp/tarnel-golden-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  const fs::path work = scratch;
  if (fs::exists(dir / "in")) fs::copy(dir / "in", work, fs::copy_options::recursive);
  const fs::path home = fs::current_path();
  fs::current_path(work);

  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  tarnel::Console console;
  const int status = tarnel::tarnel_main(static_cast<int>(argv.size()), argv.data(), console);
  fs::current_path(home);

  EXPECT_EQ(console.text(), read_file(dir / "stdout"));
  EXPECT_EQ(status, std::stoi(read_file(dir / "status")));
  if (fs::exists(dir / "out")) {
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
      if (!entry.is_regular_file()) continue;
      fs::path rel = fs::relative(entry.path(), dir / "out");
      std::string expected = read_file(entry.path());
      if (rel.extension() == ".hex") {
        rel.replace_extension();
        expected = bytes_from_hex(expected);
      }
      ASSERT_TRUE(fs::exists(work / rel)) << rel << " was not written";
      EXPECT_EQ(read_file(work / rel), expected) << "in " << rel;
    }
  }
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
