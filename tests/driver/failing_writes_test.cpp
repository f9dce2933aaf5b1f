// Writes that really fail: an image or listing that is a link to /dev/full,
// and the program's standard output sent there. The first failure ends the
// run with its message and status 1; a file that failed is removed (the
// link, never the device).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using tarnel::tests::kBanner;

// A short program (its outputs fail only when they are closed) and one whose
// ORG fills 9000h bytes, past the writers' 32 KB buffers, so that the first
// write fails during pass 2: the unknown label after it is never reached.
const std::string kShort = "NOP\nSJMP here\nhere: NOP\n";
const std::string kLong = "ORG 9000h\nSJMP nowhere\n";

struct FailingFile {
  const char* name;
  const char* source;
  const char* link;        // the output that is a link to /dev/full
  const char* message;     // printed after "Pass 2"
  const char* kept;        // the other output, written whole, or removed as cut short when kept_bytes is null
  const char* kept_bytes;  // its content
  std::size_t kept_size;
};

const std::string kShortListing = std::string("0000 00") + std::string(33, ' ') + "NOP\n" + "0001 80 00" +
                                  std::string(30, ' ') + "SJMP here\n" + "0003 00" + std::string(33, ' ') +
                                  "here: NOP\n";

const FailingFile kFailingFiles[] = {
    {"image_at_close", kShort.c_str(), "prog.bin", "can't write file prog.bin: No space left on device\n", "prog.lst",
     kShortListing.c_str(), kShortListing.size()},
    {"listing_at_close", kShort.c_str(), "prog.lst", "can't write listing file prog.lst: No space left on device\n",
     "prog.bin", "\x00\x80\x00\x00", 4},
    {"image_during_pass_2", kLong.c_str(), "prog.bin", "can't write file prog.bin: No space left on device\n",
     "prog.lst", nullptr, 0},
    {"listing_during_pass_2", kLong.c_str(), "prog.lst", "can't write listing file prog.lst: No space left on device\n",
     "prog.bin", nullptr, 0},
};

void PrintTo(const FailingFile& c, std::ostream* os) { *os << c.name; }

class FailingFileWrite : public testing::TestWithParam<FailingFile> {};

TEST_P(FailingFileWrite, EndsTheRunAndRemovesTheLink) {
  const FailingFile& c = GetParam();
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("prog.a51", c.source);
  fs::create_symlink("/dev/full", scratch.path() / c.link);
  const tarnel::tests::RunResult r = scratch.run({"prog", "l"});

  EXPECT_EQ(r.console, kBanner + "Pass 1\nPass 2\n" + c.message);  // no summary
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() / c.link))) << c.link << " is left";
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  if (c.kept_bytes) {
    EXPECT_EQ(scratch.read(c.kept), std::string(c.kept_bytes, c.kept_size));
  } else {
    EXPECT_FALSE(fs::exists(scratch.path() / c.kept)) << c.kept << ", cut short, is left";
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingFileWrite, testing::ValuesIn(kFailingFiles),
                         [](const testing::TestParamInfo<FailingFile>& info) { return info.param.name; });

// The program run with its standard output on /dev/full; returns the exit
// status and what it wrote to standard error.
int run_with_full_stdout(const fs::path& dir, std::string& errors) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0 || dup2(pipe_fds[1], 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    close(pipe_fds[0]);
    execl(TARNEL_PROGRAM, "tarnel", "prog", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) return -1;
  return WEXITSTATUS(wait_status);
}

// Pass 1 diagnostics that bring the console's text to just below its 64 KB
// buffer, then the symbol table overflow: the fatal message is the write
// that fails.
std::string source_whose_fatal_message_fails() {
  const std::size_t kTarget = (1 << 16) - 10;
  // An erroneous line of n characters and its newline.
  auto error_line = [](std::size_t n) { return std::string("x ;").append(n - 3, 'p').append(1, '\n'); };
  std::string source;
  std::size_t shown = kBanner.size() + std::string("Pass 1\n").size();
  for (int line = 1;; ++line) {
    const std::size_t head =
        std::string("prog.a51 line ").append(std::to_string(line)).append(" : syntax error\n").size();
    const std::size_t left = kTarget - shown - head;  // for this line's text and newline
    if (left <= 250) {
      source += error_line(left - 1);
      break;
    }
    source += error_line(203);
    shown += head + 204;
  }
  for (int i = 1; i <= 1025; ++i) source.append(1, 'L').append(std::to_string(i)).append(":\n");
  return source;
}

// A clean run, whose console text fails when it is written at the end; one
// whose diagnostics fill the console's 64 KB buffer in pass 1; and one whose
// fatal message does: one line on standard error each time, and status 1
// rather than the error count.
TEST(FailingStandardOutput, OneLineOnStandardErrorAndStatusOne) {
  std::string many_errors;
  for (int i = 0; i < 4000; ++i) many_errors += "x\n";
  const std::string fatal_fails = source_whose_fatal_message_fails();
  {
    const tarnel::tests::ScratchFolder scratch;
    scratch.write("prog.a51", fatal_fails);
    const std::string fatal = "fatal: symbol table overflow - TARNEL aborted\n";
    const std::string console = scratch.run({"prog"}).console;
    ASSERT_EQ(console.size(), (1u << 16) - 10 + fatal.size());
    ASSERT_EQ(console.substr(console.size() - fatal.size()), fatal);
  }
  for (const std::string& source : {kShort, many_errors, fatal_fails}) {
    const tarnel::tests::ScratchFolder scratch;
    scratch.write("prog.a51", source);
    std::string errors;
    EXPECT_EQ(run_with_full_stdout(scratch.path(), errors), 1);
    EXPECT_EQ(errors, "can't write standard output: No space left on device\n");
  }
}

}  // namespace
