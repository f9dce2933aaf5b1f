// Whole runs on hostile inputs: each row makes its input files in a scratch
// folder, runs the assembler with its command line, and compares the console
// text, the exit status and the files left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string kBanner =
    " +--------------------------------+\n"
    " |     51XX Cross-assembler       |\n"
    " |         Version 0.23           |\n"
    " +--------------------------------+\n"
    "   Last modifications - 98.05.03\n";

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

/// A line holding a NUL byte is shown as a C string, in diagnostics and in
/// the listing: up to the NUL, without the line's newline.
std::string shown(const std::string& line) { return line.substr(0, line.find('\0')); }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

/// The 40 columns of a listing line before its source text.
std::string columns(const std::string& fields) { return fields + std::string(40 - fields.size(), ' '); }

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
// Each line that holds one is a "syntax error" showing the line, tabs as
// blanks; an empty line is none.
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
    diagnostics += diag("prog.a51", static_cast<int>(i + 1), "syntax error", shown(text));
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

std::string equ_names_source() {
  std::string s;
  for (int i = 0; i < 300; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "E%03d EQU %d\n", i, i);
    s += line;
  }
  return s + "DB E000, E199, E200, E299\n";
}

// Each definition holds 124 copies of the one before: the third line would
// be 124 x 124 x 240 bytes long.
std::string growing_equ_source() {
  std::string s = "A EQU " + std::string(240, 'x') + "\n";
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 1; i < 4; ++i) {
    s += std::string(names[i]) + " EQU " + names[i - 1];
    for (int k = 1; k < 124; ++k) s += std::string(" ") + names[i - 1];
    s += "\n";
  }
  return s + "NOP\n";
}

const std::string kInclude = ".include \"inc.a51\"\n";
const std::string kSelfTwice = ".include \"self.inc\"\n.include \"self.inc\"\n";
const std::string kLongName = std::string(200, 'n');
const std::string kLongInclude = std::string(116, 'i') + ".inc";
const std::string kSixtyOnes = [] {
  std::string t = "1";
  for (int i = 1; i < 60; ++i) t += ",1";
  return t;
}();

std::vector<Hostile> rows() {
  const StrayBytes stray = stray_bytes();
  return {
      {"empty_file", files({{"prog.a51", ""}}), {"prog"}, both_passes("", 0, 0xFFFF, 0xFFFF), 0, {{"prog.bin", ""}}},

      {"stray_bytes_of_a_binary_file",
       files({{"prog.a51", stray.source}}),
       {"prog"},
       stray.console,
       stray.errors,
       {{"prog.bin", ""}}},

      // NUL is a character inside a string; outside strings it is a stray
      // token. Either way the line is shown up to the NUL.
      {"nul_inside_a_string",
       files({{"prog.a51", "DB 'a\0b'\n"s}}),
       {"prog", "l"},
       both_passes("", 0, 0x0002, 0xFFFF),
       0,
       {{"prog.bin", "a\0b"s}, {"prog.lst", columns("0000 61 00 62 ") + shown("DB 'a\0b'\n"s)}}},
      {"nul_outside_a_string_is_a_stray_token",
       files({{"prog.a51", "NOP \0 ; nul\n"s}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 1, "syntax error", shown("NOP \0 ; nul\n"s)), 1, 0xFFFF, 0xFFFF),
       1},

      // 0xFF and the other high bytes inside strings and comments are text;
      // 0xFF does not end the file.
      {"high_bytes_inside_strings_and_comments",
       files({{"prog.a51",
               "DB '\xff\x80', 1 ; \xff"
               "\n"
               "NOP { \xff }\nNOP\n"}}),
       {"prog", "l"},
       both_passes("", 0, 0x0004, 0xFFFF),
       0,
       {{"prog.bin", "\xff\x80\x01\x00\x00"s},
        {"prog.lst", columns("0000 FF 80 01 ") + "DB '\xff\x80', 1 ; \xff\n" + columns("0003 00 ") + "NOP { \xff }\n" +
                         columns("0004 00 ") + "NOP\n"}}},

      {"one_mib_line", files({{"prog.a51", std::string(1 << 20, '1') + "\n"}}), {"prog"}, one_mib_line_console(), 255},

      // The comment runs to the line's end and gives its EOL; the listing
      // line ends in a newline of its own.
      {"no_newline_at_all",
       files({{"prog.a51", "MOV A,#1 ; done"}}),
       {"prog", "l"},
       both_passes("", 0, 0x0001, 0xFFFF),
       0,
       {{"prog.bin", "\x74\x01"}, {"prog.lst", columns("0000 74 01 ") + "MOV A,#1 ; done\n"}}},

      // An open string ends at the end of its file with what was read, the
      // newline included; the failed read of line 2 names that line.
      {"string_open_to_end_of_main_file",
       files({{"prog.a51", "DB 'abc\n"}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 2, "end of file inside string", "DB 'abc\n"), 1, 0x0003, 0xFFFF),
       1},
      {"string_open_to_end_of_included_file",
       files({{"prog.a51", kInclude + "NOP\n"}, {"inc.a51", "DB \"abc\n"}}),
       {"prog"},
       stopped_after_pass1(diag("inc.a51", 2, "end of file inside string", "DB \"abc\n"), 1, 0x0004, 0xFFFF),
       1},
      {"comment_open_to_end_of_main_file",
       files({{"prog.a51", "NOP\n{ open\nmore\n"}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 4, "end of file inside comment", "more\n"), 1, 0x0000, 0xFFFF),
       1},
      // The comment goes on in the outer file: its line 2 is swallowed.
      {"comment_open_to_end_of_included_file",
       files({{"prog.a51", kInclude + "NOP\n} NOP\n"}, {"inc.a51", "{ open\n"}}),
       {"prog"},
       stopped_after_pass1(diag("inc.a51", 2, "end of file inside comment", "{ open\n"), 1, 0x0000, 0xFFFF),
       1},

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

      {"three_hundred_equ_names",
       files({{"prog.a51", equ_names_source()}}),
       {"prog"},
       both_passes("", 0, 0x0003, 0xFFFF),
       0,
       {{"prog.bin", "\x00\xc7\xc8\x2b"s}}},

      // A processed line is held whole: 364 characters after substitution.
      {"long_processed_line_is_held_whole",
       files({{"prog.a51", "T EQU " + kSixtyOnes + "\nDB T,T,T,Q\n"}}),
       {"prog"},
       both_passes(diag("prog.a51", 2, "unknown label", "DB " + repeat(kSixtyOnes + ",", 3) + "Q\n"), 1, 0x00B4,
                   0xFFFF),
       1,
       {{"prog.bin", std::string(180, '\x01') + '\0'}}},
      // ... up to a limit far past any real line; then the run ends as when
      // memory runs out.
      {"equ_texts_grown_past_the_line_limit",
       files({{"prog.a51", growing_equ_source()}}),
       {"prog"},
       kBanner + "Pass 1\nfatal: out of memory - TARNEL aborted\n",
       1,
       {{"prog.bin", ""}}},

      // 64 levels each read the file; the 65th open is refused, then every
      // level resumes: 65 NOPs.
      {"file_that_includes_itself",
       files({{"prog.a51", ".include \"prog.a51\"\nNOP\n"}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 1, "can't open file prog.a51", ".include \"prog.a51\"\n"), 1, 0x0040,
                           0xFFFF),
       1},
      // Once the bound has refused a file, no file is opened until the main
      // file is current again: each of the 64 levels refuses its second include.
      {"file_that_includes_itself_twice",
       files({{"prog.a51", ".include \"self.inc\"\n"}, {"self.inc", kSelfTwice}}),
       {"prog"},
       stopped_after_pass1(diag("self.inc", 1, "can't open file self.inc", ".include \"self.inc\"\n") +
                               repeat(diag("self.inc", 2, "can't open file self.inc", ".include \"self.inc\"\n"), 64),
                           65, 0xFFFF, 0xFFFF),
       65},

      {"include_of_a_folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         std::ofstream(dir / "prog.a51") << ".include \"sub\"\nNOP\n";
       },
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 1, "can't open file sub", ".include \"sub\"\n"), 1, 0x0000, 0xFFFF),
       1},
      {"folder_as_source",
       [](const fs::path& dir) { fs::create_directory(dir / "sub.a51"); },
       {"sub.a51"},
       "can't open file sub.a51\n",
       1,
       {},
       {"sub.bin"}},
      {"image_name_is_a_folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "prog.bin");
         std::ofstream(dir / "prog.a51") << "NOP\n";
       },
       {"prog"},
       "can't open file prog.bin\n",
       1},
      {"listing_name_is_a_folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "prog.lst");
         std::ofstream(dir / "prog.a51") << "NOP\n";
       },
       {"prog", "l"},
       "can't open listing file prog.lst\n",
       1,
       {},
       {"prog.bin"}},

      // An output that is the source is refused: nothing created or truncated.
      {"source_named_like_its_image",
       files({{"prog.bin", "NOP\n"}}),
       {"prog.bin"},
       "can't open file prog.bin: it is the source file\n",
       1,
       {{"prog.bin", "NOP\n"}}},
      {"source_named_like_its_listing",
       files({{"prog.lst", "NOP\n"}}),
       {"prog.lst", "l"},
       "can't open listing file prog.lst: it is the source file\n",
       1,
       {{"prog.lst", "NOP\n"}},
       {"prog.bin"}},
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

      // File names of any length are held whole (an include name fits the
      // 127 characters of a string).
      {"long_file_names",
       files({{kLongName + ".a51", ".include \"" + kLongInclude + "\"\nMOV A,#''\n"}, {kLongInclude, "MOV A,#'AB'\n"}}),
       {kLongName},
       stopped_after_pass1(diag(kLongInclude, 1, "Too many characters", "MOV A,#'AB'\n") +
                               diag(kLongName + ".a51", 2, "Too many characters", "MOV A,#''\n"),
                           2, 0x0003, 0xFFFF),
       2,
       {{kLongName + ".bin", ""}}},

      // A string keeps its first 127 characters, reported once.
      {"string_longer_than_127",
       files({{"prog.a51", "DB '" + std::string(200, 'x') + "'\n"}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 1, "Too long string", "DB '" + std::string(200, 'x') + "'\n"), 1, 0x007E,
                           0xFFFF),
       1},
      // Names are cut to 79 characters and the rest is consumed with them:
      // both names below are the same label, and "19o" is no number.
      {"names_longer_than_79",
       files({{"prog.a51", std::string(79, 'A') + std::string(21, 'B') + ": NOP\nSJMP " + std::string(79, 'A') +
                               std::string(21, 'C') + "\n"}}),
       {"prog"},
       both_passes("", 0, 0x0002, 0xFFFF),
       0,
       {{"prog.bin", "\x00\x80\xfd"s}}},
      {"dot_name_longer_than_79",
       files({{"prog.a51", "." + std::string(79, 'a') + "19o\n"}}),
       {"prog"},
       stopped_after_pass1(diag("prog.a51", 1, "unknown directive", "." + std::string(79, 'a') + "19o\n") +
                               diag("prog.a51", 1, "syntax error", "." + std::string(79, 'a') + "19o\n"),
                           2, 0xFFFF, 0xFFFF),
       2},

      {"zero_b_alone_is_zero",
       files({{"prog.a51", "DB 0b, 0B, 0bh\n"}}),
       {"prog"},
       both_passes("", 0, 0x0002, 0xFFFF),
       0,
       {{"prog.bin", "\x00\x00\x0b"s}}},

      // Division by zero gives 0, reported in pass 2 only (in pass 1 the
      // label L is 0 too, and silent).
      {"division_by_zero",
       files({{"prog.a51", "L: NOP\nMOV A,#10/L\nMOV A,#7%0\nMOV DPTR,#(-8000h)/(-1)\nMOV A,#(-8000h)%(-1)\n"}}),
       {"prog"},
       both_passes(diag("prog.a51", 2, "Division by zero", "MOV A,#10/L\n") +
                       diag("prog.a51", 3, "Division by zero", "MOV A,#7%0\n"),
                   2, 0x0009, 0xFFFF),
       2,
       {{"prog.bin", "\x00\x74\x00\x74\x00\x90\x80\x00\x74\x00"s}}},
      // Shift counts are unsigned: 16 or more give 0, or the sign fill.
      {"shift_counts_of_16_and_more",
       files({{"prog.a51",
               "MOV DPTR,#1<<16\nMOV DPTR,#(-8000h)>>16\nMOV DPTR,#4000h>>16\nMOV DPTR,#1<<(-1)\n"
               "MOV DPTR,#(-2)>>(-1)\nMOV DPTR,#8000h>>15\n"}}),
       {"prog"},
       both_passes("", 0, 0x0011, 0xFFFF),
       0,
       {{"prog.bin", "\x90\x00\x00\x90\xff\xff\x90\x00\x00\x90\x00\x00\x90\xff\xff\x90\xff\xff"s}}},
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
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInputs, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

}  // namespace
