// Writes that really fail: an image or listing that is a link to /dev/full,
// the program's standard output sent there or to a pipe nobody reads, the
// file size limit (ulimit -f) and a folder the outputs can't be made in.
// The first failure ends the run with its message and status 1; a file that
// failed, or that the run left unfinished, is removed (the link, never the
// device, and a plain file behind a link is emptied).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <grp.h>
#include <string>
#include <vector>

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

// Where the program's standard output goes in a run as a child process.
enum class Stdout {
  captured,     // a pipe read to its end
  full,         // /dev/full
  closed_pipe,  // a pipe whose reading end is closed before the run starts
};

// How the child runs, besides its arguments.
struct ChildSetup {
  Stdout out = Stdout::captured;
  rlim_t file_limit = RLIM_INFINITY;  // bytes, for ulimit -f
  bool unprivileged = false;          // as nobody when started as root, who writes into any folder
};

struct ChildRun {
  int status = -1;  // the exit status, or -1 when it did not exit (a signal killed it)
  std::string out, err;
};

// Reads the two pipes to their ends, in whatever order the child fills them.
void read_both(int out_fd, int err_fd, ChildRun& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  int open_fds = out_fd >= 0 ? 2 : 1;
  if (out_fd < 0) fds[0].fd = -1;
  while (open_fds > 0 && poll(fds, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
}

// Runs `program` (the assembler) in `dir` as `tarnel args...`.
ChildRun run_child(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                   const ChildSetup& setup) {
  int out_pipe[2], err_pipe[2];
  ChildRun run;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return run;
  if (setup.out == Stdout::closed_pipe) close(out_pipe[0]);
  std::vector<const char*> argv{"tarnel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int out = out_pipe[1];
    if (setup.out == Stdout::full) out = open("/dev/full", O_WRONLY);
    if (out < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    const rlimit limit{setup.file_limit, setup.file_limit};
    if (setup.file_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    if (setup.unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(127);
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  read_both(setup.out == Stdout::closed_pipe ? -1 : out_pipe[0], err_pipe[0], run);
  int wait_status = 0;
  if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  return run;
}

// The program run with its standard output on /dev/full; returns the exit
// status and what it wrote to standard error.
int run_with_full_stdout(const fs::path& dir, std::string& errors) {
  const ChildRun run = run_child(dir, TARNEL_PROGRAM, {"prog"}, {Stdout::full});
  errors = run.err;
  return run.status;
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

// --- Runs stopped by what is around them -----------------------------------

// 3000 jumps out of reach: pass 2's diagnostics pass the console's 64 KB
// buffer, which is written out while the outputs are still being made.
std::string far_jumps() {
  std::string source = "start: NOP\n";
  for (int i = 0; i < 3000; ++i) source += "  SJMP far_away\n";
  return source + "  ORG 2000h\nfar_away: NOP\n";
}

// 3000 NOPs: a listing of some 120 KB and an image of 3000 bytes.
std::string nops() {
  std::string source;
  for (int i = 0; i < 3000; ++i) source += "NOP\n";
  return source;
}

struct StoppedRun {
  const char* name;
  std::string source;
  std::vector<std::string> args;
  ChildSetup setup;
  std::string out;  // standard output, when captured
  std::string err;
  std::vector<std::string> absent;  // after the run
  std::string listing = "";         // kept whole when not empty, with the image
  std::string image = "";
};

void PrintTo(const StoppedRun& c, std::ostream* os) { *os << c.name; }

const std::string kBrokenPipe = "can't write standard output: Broken pipe\n";

// A small full file system is what these two give: /dev/full refuses the
// first write with ENOSPC (above), and the file size limit refuses a write
// part-way, after earlier blocks went out, as a disk that fills up does;
// the write path is the same whatever the system's reason.
std::vector<StoppedRun> stopped_runs() {
  std::string many_errors;
  for (int i = 0; i < 4000; ++i) many_errors += "x\n";
  return {
      // tarnel prog l | head -1: the pipe closes; the outputs unfinished go.
      {"pipe_closed_in_pass_2", far_jumps(), {"prog", "l"}, {Stdout::closed_pipe}, "", kBrokenPipe, {"prog.bin", "prog.lst"}},
      {"pipe_closed_in_pass_1", many_errors, {"prog", "l"}, {Stdout::closed_pipe}, "", kBrokenPipe, {"prog.bin", "prog.lst"}},
      // The console is written once, after the outputs are closed whole.
      {"pipe_closed_after_the_outputs", kShort, {"prog", "l"}, {Stdout::closed_pipe}, "", kBrokenPipe, {}, kShortListing,
       std::string("\x00\x80\x00\x00", 4)},
      // ulimit -f 16: the listing's first block is cut at the limit.
      {"listing_past_the_file_size_limit", nops(), {"prog", "l"}, {Stdout::captured, 16384},
       kBanner + "Pass 1\nPass 2\ncan't write listing file prog.lst: File too large\n", "", {"prog.bin", "prog.lst"}},
      {"image_past_the_file_size_limit", kLong, {"prog"}, {Stdout::captured, 16384},
       kBanner + "Pass 1\nPass 2\ncan't write file prog.bin: File too large\n", "", {"prog.bin"}},
  };
}

class StoppedRunTest : public testing::TestWithParam<StoppedRun> {};

TEST_P(StoppedRunTest, EndsWithTheMessageAndLeavesNothingCut) {
  const StoppedRun& c = GetParam();
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("prog.a51", c.source);
  const ChildRun r = run_child(scratch.path(), TARNEL_PROGRAM, c.args, c.setup);

  EXPECT_EQ(r.status, 1) << "a signal ended it, or another status";
  if (c.setup.out == Stdout::captured) {
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(r.err, c.err);
  for (const std::string& name : c.absent)
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() / name))) << name << ", unfinished, is left";
  if (!c.listing.empty()) {
    EXPECT_EQ(scratch.read("prog.lst"), c.listing);
    EXPECT_EQ(scratch.read("prog.bin"), c.image);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedRunTest, testing::ValuesIn(stopped_runs()),
                         [](const testing::TestParamInfo<StoppedRun>& info) { return info.param.name; });

// An output that is a link to a plain file is written through the link; when
// its write fails, the link goes and the file behind it is left empty, not
// cut.
TEST(StoppedRunThroughALink, TheFileBehindTheLinkIsEmptied) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("prog.a51", nops());
  scratch.write("real.lst", "an older listing\n");
  fs::create_symlink("real.lst", scratch.path() / "prog.lst");
  const ChildRun r = run_child(scratch.path(), TARNEL_PROGRAM, {"prog", "l"}, {Stdout::captured, 16384});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Pass 1\nPass 2\ncan't write listing file prog.lst: File too large\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() / "prog.lst")));
  ASSERT_TRUE(fs::is_regular_file(scratch.path() / "real.lst"));
  EXPECT_EQ(fs::file_size(scratch.path() / "real.lst"), 0u);
}

// Outputs that can't be made in a read-only folder: the message, status 1,
// and nothing created. The run is unprivileged (root writes anywhere), so
// the program is copied into the folder, where nobody can run it.
TEST(ReadOnlyFolder, TheOutputThatCantBeOpenedIsNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : {Case{{"prog", "l"}, "can't open listing file prog.lst\n"},
                        Case{{"prog"}, "can't open file prog.bin\n"}}) {
    const tarnel::tests::ScratchFolder scratch;
    scratch.write("prog.a51", kShort);
    fs::copy_file(TARNEL_PROGRAM, scratch.path() / "tarnel");
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(scratch.path() / "prog.a51", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(scratch.path(), fs::perms::owner_write, fs::perm_options::remove);  // r-x for all
    const ChildRun r = run_child(scratch.path(), (scratch.path() / "tarnel").string(), c.args,
                                 {Stdout::captured, RLIM_INFINITY, true});
    fs::permissions(scratch.path(), fs::perms::owner_write, fs::perm_options::add);  // for the scratch folder's removal

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(scratch.path() / "prog.bin"));
    EXPECT_FALSE(fs::exists(scratch.path() / "prog.lst"));
  }
}

}  // namespace
