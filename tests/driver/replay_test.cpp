// Pass 2 taking its tokens from the record of pass 1, against pass 2 reading
// the text again: for each source of the table, both runs must print,
// return and write the same, and record the same run for the face, and the
// row says whether pass 2 replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/console.h"
#include "driver/assembler.h"
#include "driver/face.h"
#include "input/source_provider.h"

namespace {

using namespace std::string_literals;

struct Row {
  const char* name;
  std::string main;     // main.a51
  std::string include;  // inc.a51, when not empty
  bool listing;
  bool replays;  // pass 2 takes tokens from the record
};

struct Outcome {
  int status;
  std::string console, image, listing;
  bool replayed;
  std::string record;  // what the face's record holds, one fact a line
};

// The facts of the record that name places in the source.
std::string facts(const tarnel::face::Record& r) {
  std::ostringstream out;
  out << "pass " << r.pass << " stopped " << r.stopped << "\n";
  for (const auto& f : r.files) out << "file " << f.name << " " << f.path << "\n";
  for (const auto& d : r.diagnostics)
    out << "diagnostic " << d.file << ":" << d.line << " pass " << d.pass << " " << d.message << " at " << d.offset
        << " of " << d.shown;
  for (const auto& s : r.statements) {
    out << "statement " << s.file << ":" << s.line << " " << s.address << " " << s.size << " " << s.listed;
    for (const auto b : r.bytes(s)) out << " " << static_cast<int>(b);
    out << "\n";
  }
  for (const auto& l : r.labels) out << "label " << l.name << " " << l.value << " " << l.file << ":" << l.line << "\n";
  for (const auto& e : r.equs) out << "equ " << e.name << " " << e.text << " " << e.file << ":" << e.line << "\n";
  for (const auto& i : r.includes)
    out << "include " << i.file << ":" << i.line << " " << i.target << " " << i.target_file << "\n";
  for (const auto& c : r.cuts)
    out << "cut " << c.file << ":" << c.line << " " << static_cast<int>(c.field) << " " << c.value << "\n";
  return out.str();
}

// Runs `main` (with a listing when `listing`) as `setup` has it, pass 2 as
// `pass_two` says, keeping the face's record when `recorded`.
Outcome run_with(tarnel::RunSetup& setup, bool listing, tarnel::PassTwo pass_two, bool recorded) {
  Outcome outcome;
  setup.image = &outcome.image;
  setup.listing = &outcome.listing;
  setup.pass_two = pass_two;
  tarnel::face::Record record;
  if (recorded) setup.record = &record;
  std::vector<std::string_view> args{"main"};
  if (listing) args.push_back("l");
  tarnel::Console console;
  outcome.status = tarnel::run_assembler(args, console, setup);
  outcome.console = console.text();
  outcome.replayed = setup.replayed;
  outcome.record = facts(record);
  return outcome;
}

Outcome run(const Row& row, tarnel::PassTwo pass_two, bool recorded = false) {
  std::map<std::string, std::string> texts{{"main.a51", row.main}};
  if (!row.include.empty()) texts["inc.a51"] = row.include;
  const tarnel::SourceProvider sources("", texts, false);
  tarnel::RunSetup setup(sources);
  return run_with(setup, row.listing, pass_two, recorded);
}

std::string repeated(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text.append(line);
  return text;
}

// clang-format off
const Row kRows[] = {
    {"no_names", "start: mov a,#1\n sjmp start\n db 'ab',0\n mov a,#5/0\n end\n", "", true, true},
    {"message_on_the_last_line_without_newline", " nop\n mov a,#1/0", "", false, true},
    {"message_on_the_last_line_without_newline_listed", " nop\n mov a,#1/0", "", true, true},
    {"name_above_its_definition_in_code",
     " mov a,#X\n ; X in a comment\n db \"X\"\nX equ 5/0\n mov a,#X\n mov r0,#7/0\n", "", true, true},
    {"name_above_its_definition_in_a_block_comment",
     "{ Y\n nop\nY equ }\n mov a,#1/0\n { open\n close } mov a,#2/0\n", "", false, true},
    {"name_whose_text_opens_a_string_above_it",
     " db Q\n nop\nQ equ \"\n mov a,#1/0\n db \"x\"\n", "", false, false},
    {"definition_made_by_substitution",
     "E equ equ\nA E 5\n mov a,#A\n mov a,#3/0\n", "", true, true},
    {"raw_definition_that_pass_1_reads_as_code",
     "X equ 7\nX equ 8\n mov a,#X\n mov a,#4/0\n", "", false, true},
    {"definition_without_text", "Z equ Z1\nZ1 equ ;\n mov a,#1/0\n", "", false, false},
    {"include_with_messages_in_both_files",
     " nop\n.include \"inc.a51\"\n mov a,#1/0\n", " mov a,#2/0\n sjmp $\n", true, true},
    {"include_without_newline_at_its_end",
     ".include \"inc.a51\"\n mov a,#1/0\n", " mov a,#2/0", false, true},
    {"include_named_last_without_newline", " nop\n.include \"inc.a51\"", "{ a comment }\n mov a,#2/0", false, true},
    {"include_defines_a_name_used_above",
     " mov a,#N\n.include \"inc.a51\"\n mov a,#N/0\n", "N equ 3\n nop\n", true, true},
    {"dos_line_ends", " mov a,#1\r\n ; note\r\n mov a,#1/0\r\n", "", true, true},
    {"dos_line_ends_unlisted", " mov a,#1\r\n ; note\r\n mov a,#1/0\r\n\tmov a,#2/0", "", false, true},
    {"message_on_a_substituted_line_built_again", "X equ 1/0 ; X\n ; X\n mov a,#X ; X\n", "", false, true},
    {"nul_bytes_in_a_string_and_a_comment",
     " db 'a\0b'\n ; c\0d\n mov a,#1/0\n"s, "", true, true},
    {"nul_bytes_unlisted", " db 'a\0b'\n ; c\0d\n mov a,#1/0 ; \0\n"s, "", false, true},
    {"over_long_line_stops_pass_2", " nop\n;" + std::string(300, 'x') + "\n nop\n", "", true, false},
    {"pass_1_error_stops_pass_2", " mov a,\n nop\n", "", false, false},
    {"comment_lines_in_runs",
     repeated("; comment\n", 40) + " mov a,#1/0\n" + repeated("// more\n", 40) + " nop\n", "", false, true},
    {"comment_lines_in_runs_listed",
     repeated("; comment\n", 40) + " mov a,#1/0\n" + repeated("\n", 40) + " nop\n", "", true, true},
    {"end_stops_the_reading", " nop\n end\n mov a,#1/0\n", "", true, true},
    // Some 300 KB of record: its blocks end at tokens of every kind and
    // within runs of comment lines.
    {"record_of_many_blocks",
     "start: nop\n" + repeated(" mov a,#12h\n ljmp start\n db 'text',0\n ; a comment\n\n\n mov r0,#1\n", 6000) +
         " mov a,#1/0\n",
     "", false, true},
    {"listing_past_the_record_budget",
     repeated(" mov a,#1 ; a comment that makes the line long enough\n", 40000) + " mov a,#1/0\n", "", true, false},
};
// clang-format on

class Replay : public testing::TestWithParam<Row> {};

TEST_P(Replay, AgreesWithReadingTheText) {
  const Row& row = GetParam();
  const Outcome replay = run(row, tarnel::PassTwo::kReplay);
  const Outcome reread = run(row, tarnel::PassTwo::kReread);
  EXPECT_EQ(replay.console, reread.console);
  EXPECT_EQ(replay.status, reread.status);
  EXPECT_EQ(replay.image, reread.image);
  EXPECT_EQ(replay.listing, reread.listing);
  EXPECT_EQ(replay.replayed, row.replays) << replay.console;
  EXPECT_FALSE(reread.replayed);
}

// A recorded run keeps every line and read offset, under a budget of its own.
TEST_P(Replay, RecordsTheRunAsReadingTheTextDoes) {
  const Row& row = GetParam();
  const Outcome replay = run(row, tarnel::PassTwo::kReplay, true);
  const Outcome reread = run(row, tarnel::PassTwo::kReread, true);
  EXPECT_EQ(replay.record, reread.record);
  EXPECT_EQ(replay.console, reread.console);
  EXPECT_EQ(replay.image, reread.image);
  EXPECT_EQ(replay.listing, reread.listing);
  EXPECT_EQ(replay.replayed, row.replays || std::string_view(row.name) == "listing_past_the_record_budget");
}

INSTANTIATE_TEST_SUITE_P(Sources, Replay, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// An included file that vanishes between the passes: pass 2 says it cannot
// open it and goes on after the include statement, with replay as with
// reading the text, and assembles none of what pass 1 read from it. inc.a51
// and in.a51 lie on disk; `vanishes` names the one removed.
struct VanishRow {
  const char* name;
  std::string main, inc, in;  // main.a51, inc.a51 and in.a51 (when not empty)
  const char* vanishes;
  bool listing;
  bool replays = true;  // false: the record starts in the file that vanished, and pass 2 reads the text
};

Outcome run_vanishing(const VanishRow& row, tarnel::PassTwo pass_two, bool recorded) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) /
      ("vanish_"s + row.name + (recorded ? "_r_" : "_") + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "inc.a51", std::ios::binary) << row.inc;
  if (!row.in.empty()) std::ofstream(folder / "in.a51", std::ios::binary) << row.in;
  std::map<std::string, std::string> texts{{"main.a51", row.main}};
  const tarnel::SourceProvider sources(folder.string(), texts, true);
  tarnel::RunSetup setup(sources);
  setup.between_passes = [&] { std::filesystem::remove(folder / row.vanishes); };
  Outcome outcome = run_with(setup, row.listing, pass_two, recorded);
  std::filesystem::remove_all(folder);
  return outcome;
}

// clang-format off
const VanishRow kVanishRows[] = {
    {"include_in_the_main_file", " nop\n.include \"inc.a51\"\n mov a,#1\n", " mov a,#2\n mov a,#3\n", "", "inc.a51", false},
    {"include_in_the_main_file_listed", " nop\n.include \"inc.a51\"\n mov a,#1\n", " mov a,#2\n ; x\n\n", "", "inc.a51", true},
    {"include_named_twice", ".include \"inc.a51\"\n nop\n.include \"inc.a51\"\n mov a,#1\n", " db 5\n", "",
     "inc.a51", false},
    {"file_that_includes_another",
     " nop\n.include \"inc.a51\"\n mov a,#1\n", " db 1\n.include \"in.a51\"\n db 2\n", " db 3\n", "inc.a51", true},
    {"file_included_by_another",
     " nop\n.include \"inc.a51\"\n mov a,#1\n", " db 1\n.include \"in.a51\"\n db 2\n", " db 3\n", "in.a51", false},
    {"include_without_newline_after_it", " nop\n.include \"inc.a51\"", " db 1\n db 2", "", "inc.a51", true},
    {"include_of_comment_lines_only", ".include \"inc.a51\"\n nop\n", "; a\n; b\n\n", "", "inc.a51", false},
    {"record_starting_in_the_file_that_vanished", " mov a,#N\n.include \"inc.a51\"\n mov a,#N\n", "N equ 3\n nop\n", "",
     "inc.a51", true, false},
};
// clang-format on

class VanishedInclude : public testing::TestWithParam<VanishRow> {};

TEST_P(VanishedInclude, PassTwoGoesOnAfterTheStatement) {
  const VanishRow& row = GetParam();
  for (const bool recorded : {false, true}) {
    const Outcome replay = run_vanishing(row, tarnel::PassTwo::kReplay, recorded);
    const Outcome reread = run_vanishing(row, tarnel::PassTwo::kReread, recorded);
    EXPECT_NE(replay.console.find("can't open file "s + row.vanishes), std::string::npos) << replay.console;
    EXPECT_EQ(replay.console, reread.console);
    EXPECT_EQ(replay.status, reread.status);
    EXPECT_EQ(replay.image, reread.image);
    EXPECT_EQ(replay.listing, reread.listing);
    EXPECT_EQ(replay.record, reread.record);
    EXPECT_EQ(replay.replayed, row.replays) << replay.console;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, VanishedInclude, testing::ValuesIn(kVanishRows),
                         [](const testing::TestParamInfo<VanishRow>& info) { return std::string(info.param.name); });


// A source that changes on disk between the passes. Pass 2 reads no file
// further than pass 1 read it: a file that grew gives the run of the
// unchanged files, with replay and with reading the text, with and without
// the face's record. A file that shrank or changed within that length gives
// pass 2 what it now holds where pass 2 reads the text (`image`, written
// then; empty: the run of the unchanged files).
struct ChangeRow {
  const char* name;
  std::string main, inc;      // main.a51 and inc.a51 for pass 1
  std::string main2, inc2;    // and for pass 2 (inc2 written when inc is not empty)
  bool listing;
  std::string replay_image;   // the image with replay, when the change shows
  std::string reread_image;   // the image reading the text, when the change shows
};

Outcome run_changing(const ChangeRow& row, tarnel::PassTwo pass_two, bool recorded, bool change) {
  // One folder for the changed run and the unchanged one: the record names
  // it. The process's number keeps tests that run at once apart.
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("change_"s + row.name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "main.a51", std::ios::binary) << row.main;
  if (!row.inc.empty()) std::ofstream(folder / "inc.a51", std::ios::binary) << row.inc;
  const std::map<std::string, std::string> texts;
  const tarnel::SourceProvider sources(folder.string(), texts, true);
  tarnel::RunSetup setup(sources);
  if (change)
    setup.between_passes = [&] {
      std::ofstream(folder / "main.a51", std::ios::binary | std::ios::trunc) << row.main2;
      if (!row.inc.empty()) std::ofstream(folder / "inc.a51", std::ios::binary | std::ios::trunc) << row.inc2;
    };
  Outcome outcome = run_with(setup, row.listing, pass_two, recorded);
  std::filesystem::remove_all(folder);
  return outcome;
}

const std::string kLongMain = repeated(" db 1 ; a line of thirty bytes\n", 1000) + "X equ 2\n";

// clang-format off
const ChangeRow kChangeRows[] = {
    {"main_grows", " db 1\n db 2\nX equ 3\n", "", " db 1\n db 2\nX equ 3\n db 9\n", "", false, "", ""},
    {"main_grows_listed", " db 1\n db 2\nX equ 3\n", "", " db 1\n db 2\nX equ 3\n db 9\n sjmp $\n", "", true, "", ""},
    {"main_grows_after_its_replayed_lines", "X equ 3\n db 1\n db X\n", "", "X equ 3\n db 1\n db X\n db 9\n", "", true,
     "", ""},
    {"main_without_newline_at_its_end_grows", " db 1\nX equ 3", "", " db 1\nX equ 3\n db 9\n", "", false, "", ""},
    {"main_grows_past_a_block", kLongMain, "", kLongMain + " db 9\n", "", true, "", ""},
    {"include_grows", " db 1\n.include \"inc.a51\"\n db 2\n", "X equ 1\n db X\n", " db 1\n.include \"inc.a51\"\n db 2\n",
     "X equ 1\n db X\n db 7\n", false, "", ""},
    {"include_grows_listed", " db 1\n.include \"inc.a51\"\n db 2\n", " db 5\nX equ 1\n",
     " db 1\n.include \"inc.a51\"\n db 2\n", " db 5\nX equ 1\n db 7\n", true, "", ""},
    {"main_and_include_grow", ".include \"inc.a51\"\nY equ 2\n db Y\n", " db 5\nX equ 1\n",
     ".include \"inc.a51\"\nY equ 2\n db Y\n db 8\n", " db 5\nX equ 1\n db 7\n", true, "", ""},
    {"include_named_twice_grows", ".include \"inc.a51\"\n db 2\n.include \"inc.a51\"\n", " db 5\nX equ 1\n",
     ".include \"inc.a51\"\n db 2\n.include \"inc.a51\"\n", " db 5\nX equ 1\n db 7\n", true, "", ""},
    {"main_with_dos_line_ends_grows", " db 1\r\nX equ 3\r\n", "", " db 1\r\nX equ 3\r\n db 9\r\n", "", true, "", ""},
    {"main_shrinks", " db 1\n db 2\n db 3\nX equ 1\n", "", " db 1\n db 2\n", "", true, "\x01\x02", "\x01\x02"},
    {"main_shrinks_after_its_replayed_lines", "X equ 1\n db 1\n db 2\n db 3\n", "", "X equ 1\n db 1\n", "", false,
     "", "\x01"},
    {"include_shrinks", " db 1\n.include \"inc.a51\"\n db 2\n", " db 5\n db 6\nX equ 1\n",
     " db 1\n.include \"inc.a51\"\n db 2\n", " db 5\n", false, "\x01\x05\x02", "\x01\x05\x02"},
    {"main_changes_a_line", " db 1\n db 2\nX equ 1\n", "", " db 1\n db 5\nX equ 1\n", "", true, "\x01\x05", "\x01\x05"},
    {"main_changes_a_replayed_line", "X equ 1\n db 1\n db 2\n", "", "X equ 1\n db 1\n db 5\n", "", false, "",
     "\x01\x05"},
};
// clang-format on

class ChangedSource : public testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedSource, PassTwoReadsNoFurtherThanPassOne) {
  const ChangeRow& row = GetParam();
  for (const auto pass_two : {tarnel::PassTwo::kReplay, tarnel::PassTwo::kReread}) {
    for (const bool recorded : {false, true}) {
      SCOPED_TRACE((pass_two == tarnel::PassTwo::kReplay ? "replay"s : "reread"s) + (recorded ? " recorded" : ""));
      const Outcome changed = run_changing(row, pass_two, recorded, true);
      const Outcome unchanged = run_changing(row, pass_two, recorded, false);
      const std::string& image = pass_two == tarnel::PassTwo::kReplay ? row.replay_image : row.reread_image;
      if (!image.empty()) {
        EXPECT_EQ(changed.image, image);
        EXPECT_NE(changed.image, unchanged.image);
        continue;
      }
      EXPECT_EQ(changed.console, unchanged.console);
      EXPECT_EQ(changed.status, unchanged.status);
      EXPECT_EQ(changed.image, unchanged.image);
      EXPECT_EQ(changed.listing, unchanged.listing);
      EXPECT_EQ(changed.record, unchanged.record);
      EXPECT_EQ(changed.replayed, unchanged.replayed);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, ChangedSource, testing::ValuesIn(kChangeRows),
                         [](const testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

}  // namespace
