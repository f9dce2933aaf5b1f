// The face, driven by data: a fixture is one string holding several files,
// the first of them the main source; `check` runs it and compares the facts
// of the record that the expectation names, written out one a line.
#include "driver/face.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/file_names.h"
#include "support/golden_cases.h"
#include "support/scratch.h"

namespace fs = std::filesystem;
using namespace tarnel::face;
using tarnel::tests::read_file;

namespace {

// A fixture: files each opened by a line "-- NAME" (a text in memory) or
// "-- disk: NAME" (a file on disk); the first is the main source.
struct Fixture {
  std::vector<std::pair<std::string, std::string>> memory, disk;
  std::string main;
};

Fixture parse_fixture(const std::string& text) {
  Fixture fixture;
  std::string* body = nullptr;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("-- ", 0) == 0) {
      std::string name = line.substr(3);
      auto* files = &fixture.memory;
      if (name.rfind("disk: ", 0) == 0) name = name.substr(6), files = &fixture.disk;
      if (fixture.main.empty()) fixture.main = name;
      files->push_back({name, ""});
      body = &files->back().second;
    } else if (body) {
      body->append(line).append("\n");
    }
  }
  return fixture;
}

// The facts of a record, one a line, each kind by its first word.
// Paths are shown with the scratch folder as FOLDER.
std::map<std::string, std::string> render(const Result& result, const std::string& folder) {
  const Record& r = result.record;
  auto at = [&](int file, int line) {
    return r.files[static_cast<std::size_t>(file)].name + ":" + std::to_string(line);
  };
  auto hex = [](unsigned value, int digits) {
    char s[8];
    std::snprintf(s, sizeof s, "%0*X", digits, value);
    return std::string(s);
  };
  std::map<std::string, std::ostringstream> kinds;
  kinds["status"] << "status " << result.status << " pass " << r.pass << (r.stopped.empty() ? "" : " stopped: ")
                  << r.stopped << "\n";
  for (const auto& s : r.statements) {
    auto& o = kinds["statement"];
    o << "statement " << at(s.file, s.line) << " " << hex(s.address, 4) << ":";
    if (r.pass == 2)
      for (auto b : r.bytes(s)) o << " " << hex(b, 2);
    else
      o << " " << s.size << " bytes";
    o << (s.listed ? "" : " (not listed)") << "\n";
  }
  constexpr const char* kKinds[] = {"code", "ds", "local"};
  for (const auto& l : r.labels)
    kinds["label"] << "label " << l.name << " = " << hex(l.value, 4) << " " << kKinds[static_cast<int>(l.kind)]
                   << " at " << at(l.file, l.line) << "\n";
  for (const auto& e : r.equs)
    kinds["equ"] << "equ " << e.name << " '" << e.text << "' at " << at(e.file, e.line) << "\n";
  for (const auto& i : r.includes)
    kinds["include"] << "include " << at(i.file, i.line) << " \"" << i.target << "\" -> "
                     << (i.target_file < 0
                             ? "not opened"
                             : "FOLDER" + r.files[static_cast<std::size_t>(i.target_file)].path.substr(folder.size()))
                     << "\n";
  for (const auto& d : r.diagnostics)
    kinds["error"] << "error " << at(d.file, d.line) << " pass " << d.pass << ": " << d.message << "\n";
  constexpr const char* kFields[] = {"immediate", "direct", "bit", "db_item", "data"};
  for (const auto& c : r.cuts)
    kinds["cut"] << "cut " << at(c.file, c.line) << " " << kFields[static_cast<int>(c.field)] << " " << c.value
                 << " -> " << hex(c.byte, 2) << "\n";
  std::map<std::string, std::string> text;
  for (auto& [kind, o] : kinds) text[kind] = o.str();
  return text;
}

// Runs the fixture's main source, its memory files laid over its disk files
// (written to a scratch folder that names resolve against), and compares the
// kinds of facts that `expected` holds, all of each kind, in order.
void check(const std::string& fixture_text, const std::string& expected) {
  const Fixture fixture = parse_fixture(fixture_text);
  const tarnel::tests::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  for (const auto& [name, text] : fixture.disk) {
    fs::create_directories((folder / name).parent_path());
    scratch.write(name, text);
  }
  Request request = request_for(fixture.main);
  request.sources.folder = folder.string();
  for (const auto& [name, text] : fixture.memory) request.sources.texts[name] = text;
  const Result result = assemble(request);

  std::map<std::string, std::string> wanted;
  std::istringstream lines(expected);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    line = line.substr(start);
    wanted[line.substr(0, line.find(' '))] += line + "\n";
  }
  std::map<std::string, std::string> got = render(result, folder.string());
  for (const auto& [kind, text] : wanted)
    EXPECT_EQ(got[kind], text) << "the facts of kind " << kind << "\n" << result.console;
}

TEST(Face, StatementsWithTheirAddressesAndBytes) {
  check(R"(-- main.a51
start:  mov a,#5
        db 'Hi',0
        org 8
v:      ds 3
        width 80
loop:   djnz r7,loop
)",
        R"(status 0 pass 2
           statement main.a51:1 0000: 74 05
           statement main.a51:2 0002: 48 69 00
           statement main.a51:3 0005: FF FF FF
           statement main.a51:5 0008:
           statement main.a51:6 0008: DF FE)");
}

TEST(Face, ALineWithASyntaxErrorKeepsTheBytesItEmitted) {
  // Pass 1 only, so the statements have no bytes; DB 1,2 emits two before
  // the second ',' is refused, and the next statement starts after them.
  check(R"(-- main.a51
        db 1,2,,
        nop
)",
        R"(status 1 pass 1
           statement main.a51:1 0000: 2 bytes (not listed)
           statement main.a51:2 0002: 1 bytes
           error main.a51:1 pass 1: syntax error)");
}

TEST(Face, LabelsOfEveryKindWhereTheyAreDefined) {
  check(R"(-- main.a51
        data 30h
v1:     ds
v2:     ds 4
start:
_1:     nop
_1:     sjmp _1b
_v:     ds 2
start:  nop
)",
        R"(label v1 = 0030 ds at main.a51:2
           label v2 = 0031 ds at main.a51:3
           label start = 0000 code at main.a51:4
           label _1 = 0000 local at main.a51:5
           label _1 = 0001 local at main.a51:6
           label _v = 0035 local at main.a51:7
           label start = 0003 code at main.a51:8
           error main.a51:8 pass 1: symbol redefined)");
}

TEST(Face, EquDefinitionsAsRecorded) {
  check(R"(-- main.a51
X       EQU 1
Y       equ X+1 ; a comment
FOO     EQU 5
FOO     EQU 6
        mov a,#Y+FOO
)",
        R"(equ X '1' at main.a51:1
           equ Y '1+1' at main.a51:2
           equ FOO '5' at main.a51:3
           equ 5 '6' at main.a51:4
           statement main.a51:5 0000: 74 07)");
}

TEST(Face, IncludesResolveAgainstTheFolderAndCountTheirOwnLines) {
  // The included file's include resolves against the folder, not against
  // the folder of the file that names it; messages in included files name
  // those files and their own lines.
  check(R"(-- main.a51
        nop
        .include "sub/a.inc"
        nop
        .include "missing.inc"
-- sub/a.inc
        .include "b.inc"
        mov a,
-- b.inc
here:   db 1
-- sub/b.inc
        db 2
)",
        R"(status 2 pass 1
           include main.a51:2 "sub/a.inc" -> FOLDER/sub/a.inc
           include sub/a.inc:1 "b.inc" -> FOLDER/b.inc
           include main.a51:4 "missing.inc" -> not opened
           label here = 0001 code at b.inc:1
           error sub/a.inc:2 pass 1: syntax error
           error main.a51:4 pass 1: can't open file missing.inc)");
}

TEST(Face, ARunThatStopsEarlySaysWhy) {
  std::string labels;
  for (int i = 0; i < 1025; ++i) labels.append("l").append(std::to_string(i)).append(":\n");
  check("-- main.a51\n" + labels, "status 1 pass 1 stopped: fatal: symbol table overflow - TARNEL aborted");
}

TEST(Face, TextsInMemoryShadowTheDisk) {
  check(R"(-- disk: main.a51
        .include "board.inc"
        .include "other.inc"
-- disk: board.inc
        db 1
-- disk: other.inc
        db 2
-- ./board.inc
        db 3
)",
        R"(statement board.inc:1 0000: 03
           statement other.inc:1 0001: 02)");
  // The paths match once "." and ".." are taken out.
  check(R"(-- main.a51
        .include "sub/../other.inc"
-- disk: other.inc
        db 2
-- ./x/../other.inc
        db 4
)",
        "statement sub/../other.inc:1 0000: 04");
  check(R"(-- main.a51
        db 5
-- disk: main.a51
        db 6
)",
        "statement main.a51:1 0000: 05");
}

TEST(Face, ToolsReadOnlyRegularFilesOfTheDisk) {
  // A FIFO with no writer would block the run, a device never ends: with
  // regular_only each is a file that cannot be opened, as a folder is.
  const tarnel::tests::ScratchFolder scratch;
  const fs::path fifo = scratch.path() / "pipe.inc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(scratch.path() / "folder.inc");
  scratch.write("plain.inc", "        db 1\n");
  for (const std::string& name : {fifo.string(), std::string("/dev/zero"), std::string("folder.inc")}) {
    Request request = request_for("main.a51");
    request.sources.folder = scratch.path().string();
    request.sources.regular_only = true;
    request.sources.texts["main.a51"] = "        .include \"" + name + "\"\n        .include \"plain.inc\"\n";
    const Result result = assemble(request);
    EXPECT_NE(result.console.find("line 1 : can't open file " + name), std::string::npos) << result.console;
    ASSERT_EQ(result.record.statements.size(), 1u) << name;
    EXPECT_FALSE(read_source(request.sources, name)) << name;
  }
  Request request = request_for("plain.inc");
  request.sources.folder = scratch.path().string();
  request.sources.regular_only = true;
  EXPECT_EQ(read_source(request.sources, "plain.inc"), "        db 1\n");
}

TEST(Face, AnOverLongLineCountsAsOneLineOfTheText) {
  // The 300 characters of line 1 reach the scanner as two lines: the rest
  // after the 257th, 43 x's, is a name alone, a syntax error of line 1 too.
  const std::string line1 = "        db 1 ;" + std::string(300 - 14, 'x');
  check("-- main.a51\n" + line1 + "\n        nop\n",
        R"(status 2 pass 1
           statement main.a51:1 0000: 1 bytes
           statement main.a51:2 0001: 1 bytes
           error main.a51:1 pass 1: Too long string
           error main.a51:1 pass 1: syntax error)");
}

TEST(Face, ValuesCutToAByteInTheLastPass) {
  // Label values count as in pass 2: far is 0100h.
  check(R"(-- main.a51
        mov a,#300
        mov a,#-129
        mov r0,#-128
        mov 1234h,#255
        setb 100h
        db 256, -1, -200
        data 130h
        mov a,#far
        org 100h
far:    nop
)",
        R"(cut main.a51:1 immediate 300 -> 2C
           cut main.a51:2 immediate -129 -> 7F
           cut main.a51:4 direct 4660 -> 34
           cut main.a51:5 bit 256 -> 00
           cut main.a51:6 db_item 256 -> 00
           cut main.a51:6 db_item -200 -> 38
           cut main.a51:7 data 304 -> 30
           cut main.a51:8 immediate 256 -> 00)");
}

// Each field's edges: an immediate takes -128 to 255, a direct address 0 to
// 0FFh; a form with two byte fields gives their cuts in the order of its
// fields ($2 before $4 or $5), whatever the encoding's order.
TEST(Face, ValuesCutAtTheEdgesOfEachFieldAndInBothFieldsOfAForm) {
  check(R"(-- main.a51
        mov a,#255
        mov a,#-128
        mov a,#256
        mov 255,a
        mov 256,a
        mov -1,a
        mov 1234h,#300
        mov 1234h,5678h
        anl 300h,#-129
)",
        R"(cut main.a51:3 immediate 256 -> 00
           cut main.a51:5 direct 256 -> 00
           cut main.a51:6 direct -1 -> FF
           cut main.a51:7 direct 4660 -> 34
           cut main.a51:7 immediate 300 -> 2C
           cut main.a51:8 direct 4660 -> 34
           cut main.a51:8 direct 22136 -> 78
           cut main.a51:9 direct 768 -> 00
           cut main.a51:9 immediate -129 -> 7F)");
}

// A run that stops after pass 1 keeps pass 1's cuts and statements.
TEST(Face, ARunWithoutPass2KeepsTheCutsOfPass1) {
  check(R"(-- main.a51
        mov a,#300
        mov 300h,#-129
        nop nop
)",
        R"(status 1 pass 1
           statement main.a51:1 0000: 2 bytes
           statement main.a51:2 0002: 3 bytes
           statement main.a51:3 0005: 1 bytes
           cut main.a51:1 immediate 300 -> 2C
           cut main.a51:2 direct 768 -> 00
           cut main.a51:2 immediate -129 -> 7F)");
}

// The statements' bytes are the image's, wherever the image goes and however
// long it is (the writer drains its buffer every 32 KB).
TEST(Face, StatementBytesAreTheImagesInMemoryAndInFiles) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("big.a51", "        db 1\n        org 9000h\n        mov a,#2\n");
  Request request = request_for("big.a51");
  request.sources.folder = scratch.path().string();
  const Result in_memory = assemble(request);
  request.outputs = Outputs::files;
  const Result in_files = assemble(request);
  const std::string image = scratch.read("big.bin");
  EXPECT_EQ(image, in_memory.image);
  ASSERT_EQ(in_files.record.statements.size(), 3u);
  std::string from_statements;
  for (const Result* result : {&in_memory, &in_files}) {
    from_statements.clear();
    for (const auto& s : result->record.statements)
      for (const std::uint8_t b : result->record.bytes(s)) from_statements += static_cast<char>(b);
    EXPECT_EQ(from_statements, image);
  }
}

// An image that fails to be written during pass 2 (a link to /dev/full, the
// ORG's fill past the writer's buffer): the statements closed before the
// failure keep their bytes, the statement it cut short is not recorded.
TEST(Face, StatementBytesSurviveAnImageWriteThatFails) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("cut.a51", "        db 1,2\n        nop\n        org 9000h\n        mov a,#2\n");
  fs::create_symlink("/dev/full", scratch.path() / "cut.bin");
  Request request = request_for("cut.a51");
  request.sources.folder = scratch.path().string();
  request.outputs = Outputs::files;
  const Result result = assemble(request);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.record.stopped_code, Code::cant_write_file);
  ASSERT_EQ(result.record.pass, 2);
  ASSERT_EQ(result.record.statements.size(), 2u);
  const auto first = result.record.bytes(result.record.statements[0]);
  const auto second = result.record.bytes(result.record.statements[1]);
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.end()), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(std::vector<std::uint8_t>(second.begin(), second.end()), (std::vector<std::uint8_t>{0}));
}

// Every golden case run through the face with its outputs in memory, the
// names resolving against the case's folder (the process stays where it
// is), gives the program's console text, status, image and listing, and
// writes no file. A case whose outcome is an output file that cannot be
// opened, or that is the source, runs with its outputs to files, as the
// program runs.
bool hinges_on_output_files(const std::string& console, const std::string& image) {
  return console.find("can't open listing file ") != std::string::npos ||
         console.find("can't open file " + image + "\n") != std::string::npos ||
         console.find("it is the source file") != std::string::npos;
}

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

class FaceOnGoldenCases : public testing::TestWithParam<std::string> {};

TEST_P(FaceOnGoldenCases, GiveTheProgramsOutputs) {
  const fs::path dir = fs::path(TARNEL_GOLDEN_DIR) / GetParam();
  Request request;
  request.arguments = tarnel::tests::golden_case_arguments(dir);
  const tarnel::tests::ScratchFolder scratch;
  const fs::path work = scratch.path();
  if (fs::exists(dir / "in")) fs::copy(dir / "in", work, fs::copy_options::recursive);
  const std::set<std::string> before = files_in(work);
  const std::string image_name =
      request.arguments.empty() ? "" : tarnel::output_name(tarnel::source_name(request.arguments[0]), ".bin");
  const std::string listing_name = request.arguments.empty() ? "" : tarnel::output_name(request.arguments[0], ".lst");
  const bool to_files = hinges_on_output_files(read_file(dir / "stdout"), image_name);
  request.sources.folder = work.string();
  request.outputs = to_files ? Outputs::files : Outputs::memory;
  const Result result = assemble(request);

  EXPECT_EQ(result.console, read_file(dir / "stdout"));
  EXPECT_EQ(result.status, std::stoi(read_file(dir / "status")));
  if (!to_files) {
    EXPECT_EQ(files_in(work), before) << "a run with its outputs in memory wrote a file";
  }
  for (const auto& [name, expected] : tarnel::tests::golden_case_outputs(dir)) {
    std::string got;
    if (!to_files && name == fs::path(image_name).lexically_normal() && result.has_image)
      got = result.image;
    else if (!to_files && name == fs::path(listing_name).lexically_normal() && result.has_listing)
      got = result.listing;
    else
      got = read_file(work / name);
    EXPECT_EQ(got, expected) << "in " << name;
  }

  // A record without texts: the same files, includes, statements and
  // message codes, and no text.
  Request lean = request;
  lean.texts = false;
  const Result without = assemble(lean);
  EXPECT_EQ(without.console, result.console);
  const Record& full = result.record;
  const Record& r = without.record;
  EXPECT_TRUE(r.texts.empty());
  EXPECT_EQ(r.stopped_code, full.stopped_code);
  ASSERT_EQ(r.files.size(), full.files.size());
  for (std::size_t i = 0; i < r.files.size(); ++i) EXPECT_EQ(r.files[i].path, full.files[i].path);
  ASSERT_EQ(r.includes.size(), full.includes.size());
  for (std::size_t i = 0; i < r.includes.size(); ++i) {
    EXPECT_EQ(r.includes[i].target, full.includes[i].target);
    EXPECT_EQ(r.includes[i].target_file, full.includes[i].target_file);
  }
  ASSERT_EQ(r.statements.size(), full.statements.size());
  for (std::size_t i = 0; i < r.statements.size(); ++i) {
    const Statement& a = r.statements[i];
    const Statement& b = full.statements[i];
    EXPECT_EQ(std::tuple(a.file, a.address, a.size, a.fill, a.listed), std::tuple(b.file, b.address, b.size, b.fill, b.listed));
    EXPECT_TRUE(std::ranges::equal(r.bytes(a), full.bytes(b)));
  }
  ASSERT_EQ(r.diagnostics.size(), full.diagnostics.size());
  for (std::size_t i = 0; i < r.diagnostics.size(); ++i) EXPECT_EQ(r.diagnostics[i].code, full.diagnostics[i].code);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceOnGoldenCases,
                         testing::ValuesIn(tarnel::tests::golden_case_names(TARNEL_GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
