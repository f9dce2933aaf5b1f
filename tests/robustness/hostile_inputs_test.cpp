// Whole runs on hostile inputs that a golden case can't hold: inputs made by
// code (stray bytes, a 1 MiB line, deep nesting, thousands of names),
// symbolic links, a device and a FIFO. Each row makes its input files in a scratch folder, runs the
// assembler with its command line, and compares the console text, the exit
// status and the files left behind. Hostile inputs that are plain files and
// folders are golden cases (tests/golden/cases/hostile_*).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/scratch.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using tarnel::tests::kBanner;

std::string summary(int errors, unsigned code, unsigned data) {
  char text[128];
  std::snprintf(text, sizeof text, "\n%d errors\nlast code location 0x%04X\nlast data location 0x%04X\n\n", errors,
                code, data);
  return text;
}

/// One diagnostic: the file, the line and the message, then the line's text.
std::string diag(const std::string& file, int line, const std::string& message, const std::string& text) {
  return file + " line " + std::to_string(line) + " : " + message + "\n" + text;
}

/// A run whose pass 1 found `errors` errors, reported in `diagnostics`.
std::string stopped_after_pass1(const std::string& diagnostics, int errors, unsigned code, unsigned data) {
  return kBanner + "Pass 1\n" + diagnostics + "\nerrors detected in pass 1 - no pass 2\n" + summary(errors, code, data);
}

/// A run through both passes; `diagnostics` are those of pass 2.
std::string both_passes(const std::string& diagnostics, int errors, unsigned code, unsigned data) {
  return kBanner + "Pass 1\nPass 2\n" + diagnostics + summary(errors, code, data);
}

using Files = std::vector<std::pair<std::string, std::string>>;

/// Writes plain files into the scratch folder.
std::function<void(const fs::path&)> files(Files list) {
  return [list](const fs::path& dir) {
    for (const auto& [name, bytes] : list) std::ofstream(dir / name, std::ios::binary) << bytes;
  };
}

struct Hostile {
  std::string name;
  std::function<void(const fs::path&)> make;  // writes the input files
  std::vector<std::string> args;              // after the program name
  std::string console;
  int status;
  Files after = {};                      // files and their exact bytes after the run
  std::vector<std::string> absent = {};  // files that must not exist after the run
  std::vector<std::string> links = {};   // names that are still symbolic links after the run
};

void PrintTo(const Hostile& row, std::ostream* os) { *os << row.name; }

// --- Generated inputs and what they must give -------------------------------

// A small fixed generator, so that the bytes are the same on every machine.
struct Lcg {
  std::uint32_t x;
  std::uint32_t next() { return x = x * 1103515245u + 12345u, x >> 8; }
};

// Lines of stray bytes: NUL, control characters, bytes 0x80 to 0xFF and
// punctuation that no statement starts with, with blanks and tabs between.
// Each line that holds one is a "syntax error" showing the whole line, NUL
// bytes and newline included, tabs as blanks; an empty line is none.
struct StrayBytes {
  std::string source, console;
  int errors = 0;
};

StrayBytes stray_bytes() {
  std::string stray =
      "\0\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
      "\x1b\x1c\x1d\x1e\x1f!?`[]\\=\x7f"s;
  for (int b = 0x80; b <= 0xFF; ++b) stray.push_back(static_cast<char>(b));
  std::vector<std::string> lines = {"\0\0\0"s, "\xff\xff", "\x80\t\xfe", ""};
  Lcg rng{20240601};
  for (int i = 0; i < 60; ++i) {
    std::string line;
    const int length = static_cast<int>(rng.next() % 120);
    for (int k = 0; k < length; ++k) {
      const std::uint32_t r = rng.next();
      line.push_back(k > 0 && r % 7 == 0 ? " \t"[r / 7 % 2] : stray[r % stray.size()]);
    }
    lines.push_back(line);
  }
  StrayBytes out;
  std::string diagnostics;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.source += lines[i] + "\n";
    if (lines[i].empty()) continue;
    std::string text = lines[i] + "\n";
    for (char& c : text)
      if (c == '\t') c = ' ';
    diagnostics += diag("prog.a51", static_cast<int>(i + 1), "syntax error", text);
    ++out.errors;
  }
  out.console = stopped_after_pass1(diagnostics, out.errors, 0xFFFF, 0xFFFF);
  return out;
}

// A line of 1 MiB of the digit 1. The reader takes 256 characters, drops
// the 257th with "Too long string" (shown with the line read before) and
// reads the rest as further lines. Each such line is a number literal of
// 256 digits: "Number tmp string overflow" once, "Decimal number too great",
// and "syntax error", since a number starts no statement.
std::string one_mib_line_console() {
  const int kChunks = (1 << 20) / 257;  // 4080 lines of 256, 16 digits left over
  const std::string full = std::string(256, '1') + "\n";
  const std::string rest = std::string((1 << 20) - kChunks * 257, '1') + "\n";
  std::string out;
  auto literal = [&](int line, const std::string& text) {
    out += diag("prog.a51", line, "Number tmp string overflow", text);
    out += diag("prog.a51", line, "Decimal number too great", text);
    out += diag("prog.a51", line, "syntax error", text);
  };
  for (int line = 1; line <= kChunks; ++line) {
    out += diag("prog.a51", line, "Too long string", line == 1 ? "" : full);
    literal(line, full);
  }
  literal(kChunks + 1, rest);
  return stopped_after_pass1(out, kChunks * 4 + 3, 0xFFFF, 0xFFFF);
}

// Parentheses after DATA, a hundred to a line, the lines joined by block
// comments. After the first line the stack holds the start state and
// PROGRAM_51, then DATA: the 148th '(' would be its 151st entry.
std::string nested_parentheses_source() {
  std::string s = "NOP\nDATA {\n";
  for (int i = 0; i < 10; ++i) s += "} " + std::string(100, '(') + " {\n";
  s += "} 1 {\n";
  for (int i = 0; i < 10; ++i) s += "} " + std::string(100, ')') + " {\n";
  return s + "}\n";
}

std::string labels_source() {
  std::string s;
  for (int i = 1; i <= 1000; ++i) {
    s += 'G';
    s += std::to_string(i);
    s += ":\n_a:\n";
  }
  return s;
}

// 1024 definitions in pass 1; pass 2 meets one more, on the last line but
// one, where an EQU defined below closes a block comment in pass 2 only.
std::string full_table_and_one_more_in_pass_2_source() {
  std::string s = labels_source().substr(0, labels_source().find("G513:"));
  return s + "DB 1 { K\nlate: NOP {\n}\nK EQU }\n";
}

std::string equ_names_source() {
  std::string s;
  for (int i = 0; i < 300; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "E%03d EQU %d\n", i, i);
    s += line;
  }
  return s + "DB E000, E199, E200, E299\n";
}

std::vector<Hostile> rows() {
  const StrayBytes stray = stray_bytes();
  return {
      {"stray_bytes_of_a_binary_file",
       files({{"prog.a51", stray.source}}),
       {"prog"},
       stray.console,
       stray.errors,
       {{"prog.bin", ""}}},

      {"one_mib_line", files({{"prog.a51", std::string(1 << 20, '1') + "\n"}}), {"prog"}, one_mib_line_console(), 255},

      {"parentheses_nested_past_the_stack",
       files({{"prog.a51", nested_parentheses_source()}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 4, "yacc stack overflow", "} " + std::string(100, '(') + " {\n"), 1, 0x0000,
                           0xFFFF),
       1},

      // Local definitions count too: line 1025 is the 1025th definition.
      {"two_thousand_labels",
       files({{"prog.a51", labels_source()}}),
       {"prog"},
       kBanner + "Pass 1\nfatal: symbol table overflow - TARNEL aborted\n",
       1,
       {{"prog.bin", ""}}},

      // A 1025th definition in pass 2 is no overflow: it is past the table
      // pass 1 made, a phase error.
      {"one_more_label_in_pass_2_than_a_full_table_holds",
       files({{"prog.a51", full_table_and_one_more_in_pass_2_source()}}),
       {"prog"},
       both_passes(diag("prog.a51", 1026, "Phase error between passes", "late: NOP {\n"), 1, 0x0001, 0xFFFF),
       1,
       {{"prog.bin", "\x01\x00"s}}},

      {"three_hundred_equ_names",
       files({{"prog.a51", equ_names_source()}}),
       {"prog"},
       both_passes("", 0, 0x0003, 0xFFFF),
       0,
       {{"prog.bin", "\x00\xc7\xc8\x2b"s}}},

      // An output that is the source is refused: nothing created or truncated.
      {"image_is_a_link_to_the_source",
       [](const fs::path& dir) {
         std::ofstream(dir / "prog.a51") << "NOP\n";
         fs::create_symlink("prog.a51", dir / "prog.bin");
       },
       {"prog", "l"},
       "can't open file prog.bin: it is the source file\n",
       1,
       {{"prog.a51", "NOP\n"}},
       {"prog.lst"}},

      // An output that is a link to another file is written through the
      // link, as a compiler's -o is: the link stays, the file behind it
      // holds the output.
      {"outputs_are_links_to_other_files",
       [](const fs::path& dir) {
         std::ofstream(dir / "prog.a51") << "NOP\n";
         fs::create_directory(dir / "elsewhere");
         std::ofstream(dir / "elsewhere" / "real.bin") << "an older image";
         fs::create_symlink("elsewhere/real.bin", dir / "prog.bin");
         fs::create_symlink("elsewhere/real.lst", dir / "prog.lst");  // dangling: the file is made
       },
       {"prog", "l"},
       both_passes("", 0, 0x0000, 0xFFFF),
       0,
       {{"elsewhere/real.bin", "\x00"s}, {"elsewhere/real.lst", "0000 00" + std::string(33, ' ') + "NOP\n"}},
       {},
       {"prog.bin", "prog.lst"}},

      // The command line reads what it is given: an include that is a
      // device is read as it reads (/dev/null, an empty file).
      {"include_of_a_device_is_read",
       files({{"prog.a51", ".include \"/dev/null\"\nNOP\n"}}),
       {"prog"},
       both_passes("", 0, 0x0000, 0xFFFF),
       0,
       {{"prog.bin", "\x00"s}}},
  };
}

class HostileInputs : public testing::TestWithParam<Hostile> {};

TEST_P(HostileInputs, Run) {
  const Hostile& row = GetParam();
  const tarnel::tests::ScratchFolder scratch;
  row.make(scratch.path());
  const tarnel::tests::RunResult run = scratch.run(row.args);

  EXPECT_EQ(run.console, row.console);
  EXPECT_EQ(run.status, row.status);
  for (const auto& [name, bytes] : row.after) {
    EXPECT_TRUE(fs::is_regular_file(scratch.path() / name)) << name << " is missing";
    EXPECT_EQ(scratch.read(name), bytes) << "in " << name;
  }
  for (const auto& name : row.absent)
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() / name))) << name << " exists";
  for (const auto& name : row.links) EXPECT_TRUE(fs::is_symlink(scratch.path() / name)) << name << " is no link";
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInputs, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

// An include that is a FIFO is read as the command line reads any file, in
// each pass, as a writer gives it; the tools, which read regular files only,
// refuse it. The writer offers its line (which may come twice into one pass
// and changes nothing then) whenever the FIFO has a reader, until the run is
// over, so that neither side waits for the other for ever. Pass 2 may take
// the include's tokens from pass 1's record without opening it again, so
// the writer is sure of one reader only.
TEST(HostileFifo, AnIncludeThatIsAFifoIsRead) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("prog.a51", ".include \"lib.inc\"\nNOP\n");
  const fs::path fifo = scratch.path() / "lib.inc";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  int lines_given = 0;
  // A write that comes as the reader closes must fail, not end the tests.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  std::thread writer([&] {
    while (!done) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails while nobody reads
      if (fd >= 0) {
        if (write(fd, "DATA 30h\n", 9) == 9) ++lines_given;
        close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const tarnel::tests::RunResult run = scratch.run({"prog"});
  done = true;
  writer.join();
  sigaction(SIGPIPE, &before, nullptr);

  EXPECT_GE(lines_given, 1);
  EXPECT_EQ(run.console, both_passes("", 0, 0x0000, 0x002F));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(scratch.read("prog.bin"), "\x00"s);
}

}  // namespace
