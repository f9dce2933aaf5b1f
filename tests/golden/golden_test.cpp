// Whole-run cases: each folder under cases/ holds the command line (cmd),
// the expected console text (stdout) and exit status (status), the input
// files (in/), the files expected after the run (out/) and the names that
// must not exist after it (absent). An expected file NAME.hex holds NAME's
// bytes as hexadecimal text ('#' starts a comment). Every case runs three
// times: as the program runs; with every token of both passes read by the
// scanner's character rules, so that the scanner's in-place paths are held
// to those rules on every case; and with pass 2 reading the text again (by
// the in-place paths) instead of taking the tokens pass 1 recorded, so that
// the replay is held to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_cases.h"
#include "support/scratch.h"

namespace fs = std::filesystem;
using tarnel::tests::read_file;

namespace {

// Runs the case in `dir` in a scratch folder, the scanner taking its
// tokens as `paths` and `pass_two` say, and checks all it expects.
void run_case(const fs::path& dir, tarnel::ScanPaths paths, tarnel::PassTwo pass_two = tarnel::PassTwo::kReplay) {
  const std::vector<std::string> args = tarnel::tests::golden_case_arguments(dir);
  const tarnel::tests::ScratchFolder work;
  if (fs::exists(dir / "in")) fs::copy(dir / "in", work.path(), fs::copy_options::recursive);
  const tarnel::tests::RunResult run = work.run(args, paths, pass_two);

  EXPECT_EQ(run.console, read_file(dir / "stdout"));
  EXPECT_EQ(run.status, std::stoi(read_file(dir / "status")));
  for (const auto& [name, expected] : tarnel::tests::golden_case_outputs(dir)) {
    ASSERT_TRUE(fs::exists(work.path() / name)) << name << " was not written";
    EXPECT_EQ(work.read(name), expected) << "in " << name;
  }
  std::istringstream absent(read_file(dir / "absent"));
  for (std::string name; std::getline(absent, name);) {
    if (name.empty()) continue;
    EXPECT_FALSE(fs::exists(fs::symlink_status(work.path() / name))) << name << " exists";
  }
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, Run) { run_case(fs::path(TARNEL_GOLDEN_DIR) / GetParam(), tarnel::ScanPaths::kInPlace); }
TEST_P(Golden, CharacterRulesOnly) {
  run_case(fs::path(TARNEL_GOLDEN_DIR) / GetParam(), tarnel::ScanPaths::kCharacterRulesOnly, tarnel::PassTwo::kReread);
}
TEST_P(Golden, PassTwoReadsTheText) {
  run_case(fs::path(TARNEL_GOLDEN_DIR) / GetParam(), tarnel::ScanPaths::kInPlace, tarnel::PassTwo::kReread);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(tarnel::tests::golden_case_names(TARNEL_GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
