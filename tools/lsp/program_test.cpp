// The analysis at its face: each case a fixture (files and a cursor) and
// what the editor should be told, written out as it reads.
#include "lsp/program.h"

#include <gtest/gtest.h>

#include "lsp/fixture.h"

namespace tarnel::lsp {
namespace {

using testing::assemble_fixture;
using testing::Fixture;
using testing::parse_fixture;
using testing::show;

// The suites below share this shape. fixture holds files and a cursor mark for the analysis tests,
// but a bare source text for Names and EquDefinitions; expected is the whole answer flattened to
// one string, with "" for no answer. name ends up in the gtest name, so it must be unique within
// its suite and made of letters, digits and underscores.
struct Case {
  const char* name;
  const char* fixture;
  const char* expected;
};

// The separator depends on whether text is still empty, not on the position, so empty strings at
// the front leave no trace: {"", "a"} gives "a".
std::string join(const std::vector<std::string>& lines, const char* between = "\n") {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : between) + line;
  return text;
}

// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// ---------------------------------------------------------------------------
// Hover.

class Hovers : public ::testing::TestWithParam<Case> {};

TEST_P(Hovers, ExplainTheWordOrLine) {
  const Fixture fixture = parse_fixture(GetParam().fixture);
  const Program program = assemble_fixture(fixture);
  const auto hover = program.hover(fixture.cursor_path, fixture.line, fixture.column);
  EXPECT_EQ(hover ? join(hover->lines) : "", GetParam().expected);
}

// Line numbers in the answers count from 1 within their own file, the "===" line left out. DJNZ
// R7,$ gives DF FE because the offset counts from the next instruction: FEh is -2, back over the
// two bytes of the jump. ORG 20h from address 0 fills 32 bytes, of which 16 are shown. In
// local_reference_forward NOP takes one byte and SJMP two, so the second _1 is at 0003h. Y reads
// "1+1" because X was already replaced when the text of Y was taken.
INSTANTIATE_TEST_SUITE_P(
    Program, Hovers,
    ::testing::Values(
        Case{"instruction", "=== main.a51\n        ORG 30h\nstart:  M<|>OV SP,#5Fh\n",
             "0030: 75 81 5F\nMOV direct,#data: 3 bytes, 2 cycles\nloads a direct byte with an immediate value"},
        Case{"instruction_in_an_included_file",
             "=== main.a51\n        NOP\n.include \"inc.a51\"\n=== inc.a51\n  MOV<|> A,#1\n",
             "0001: 74 01\nMOV A,#data: 2 bytes, 1 cycle\nloads A with an immediate value"},
        Case{"register_of_an_instruction", "=== main.a51\n        DJNZ R<|>7,$\n",
             "0000: DF FE\nDJNZ R7,rel: 2 bytes, 2 cycles\nsubtracts 1 from the register and jumps if it is not zero"},
        Case{"data", "=== main.a51\n        NOP\n        D<|>B 'Hi',0\n", "0001: 48 69 00"},
        Case{"long_fill", "=== main.a51\n        OR<|>G 20h\n",
             "0000: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ... (32 bytes)\n"
             "ORG 0020h: the location counter goes from 0000h to 0020h, 32 bytes of 0FFh fill"},
        Case{"line_of_a_program_that_stops_after_pass_1", "=== main.a51\n        M<|>OV A,#1\n        FOO\n",
             "0000: 2 bytes, not encoded (pass 2 did not run)"},
        Case{"code_label", "=== main.a51\n        NOP\nloop:   DJNZ R7,lo<|>op\n",
             "label loop = 0001h, a code address\ndefined in main.a51, line 2\n1 reference"},
        Case{"label_at_its_definition", "=== main.a51\n        NOP\nlo<|>op:   DJNZ R7,loop\n",
             "label loop = 0001h, a code address\ndefined in main.a51, line 2\n1 reference"},
        Case{"label_defined_in_an_included_file",
             "=== main.a51\n.include \"inc.a51\"\n  LJMP ent<|>ry\n=== inc.a51\n  NOP\nentry: RET\n",
             "label entry = 0001h, a code address\ndefined in inc.a51, line 2\n1 reference"},
        Case{"data_label", "=== main.a51\n        DATA 30h\ncount:  DS 1\n        MOV co<|>unt,#0\n",
             "label count = 30h, an internal RAM address\ndefined in main.a51, line 2\n1 reference"},
        Case{"equ_name", "=== main.a51\nCOUNT   EQU 10\n        MOV R7,#CO<|>UNT\n",
             "EQU COUNT = 10\ndefined in main.a51, line 1"},
        Case{"equ_name_in_a_string", "=== main.a51\nMSG EQU 5\n        DB 'M<|>SG'\n",
             "EQU MSG = 5\ndefined in main.a51, line 1"},
        Case{"equ_text_with_earlier_names_replaced", "=== main.a51\nX EQU 1\nY EQU X+1\n  MOV A,#Y<|>\n",
             "EQU Y = 1+1\ndefined in main.a51, line 2\n= 2 (0002h)"},
        Case{"sfr", "=== main.a51\n        MOV <|>P1,#0\n", "SFR P1 at direct address 90h"},
        Case{"bit", "=== main.a51\n        SETB c<|>y\n", "bit cy at bit address D7h (PSW.7)"},
        Case{"local_reference_forward", "=== main.a51\n_1:     NOP\n        SJMP _1<|>f\n_1:     NOP\n",
             "_1f: local label _1 = 0003h\ndefined in main.a51, line 3\n1 reference"},
        Case{"local_reference_backward_reaches_its_own_line", "=== main.a51\n_1:     NOP\n_1:     DJNZ R7,_1<|>B\n",
             "_1B: local label _1 = 0001h\ndefined in main.a51, line 2\n1 reference"},
        Case{"local_reference_that_reaches_nothing", "=== main.a51\n_1:     NOP\n        SJMP _1<|>f\n",
             "_1f: no _1 follows 0001h"},
        Case{"include_line", "=== main.a51\n.incl<|>ude \"inc.a51\"\n=== inc.a51\n", "includes /fixture/inc.a51"},
        Case{"include_that_cannot_be_opened", "=== main.a51\n.include \"gone<|>.inc\"\n",
             "includes gone.inc: it cannot be opened"},
        Case{"comment_line", "=== main.a51\n; just a c<|>omment\n        NOP\n", ""},
        Case{"past_the_line", "=== main.a51\n        NOP\n        NOP<|>\n",
             "0001: 00\nNOP: 1 byte, 1 cycle\ndoes nothing for one cycle"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Definitions and references: places written as "FILE:LINE WORD".

std::string shown(const Fixture& fixture, const std::vector<Place>& places) {
  // Nothing is sorted here, so the expected strings also fix the order in which the program
  // returns its places. An empty list gives "".
  std::vector<std::string> lines;
  for (const Place& place : places) lines.push_back(show(fixture, place));
  return join(lines, " | ");
}

class Definitions : public ::testing::TestWithParam<Case> {};

TEST_P(Definitions, LeadWhereTheAssemblerLooks) {
  const Fixture fixture = parse_fixture(GetParam().fixture);
  const Program program = assemble_fixture(fixture);
  EXPECT_EQ(shown(fixture, program.definition(fixture.cursor_path, fixture.line, fixture.column)), GetParam().expected);
}

// Local labels are picked by address. In local_by_address_not_by_line the DS under DATA 5 gives
// the first _1 the value 5; the last SJMP is at 0004h, so its _1f reaches that 5 although the
// label stands on an earlier line. Of two candidates ahead the nearer wins: in local_forward the
// jump is at 0001h and takes the _1 at 3, not the one at 4. An include line leads to the first
// line of the file, with no word after the number.
INSTANTIATE_TEST_SUITE_P(
    Program, Definitions,
    ::testing::Values(
        Case{"label", "=== main.a51\n        SJMP lo<|>op\n        NOP\nloop :  NOP\n", "main.a51:3 loop"},
        Case{"label_in_an_included_file",
             "=== main.a51\n.include \"inc.a51\"\n  LJMP ent<|>ry\n=== inc.a51\nentry: RET\n", "inc.a51:1 entry"},
        Case{"label_used_in_an_equ_text", "=== main.a51\nTARGET EQU done\n  LJMP TARGET\ndo<|>ne: RET\n",
             "main.a51:3 done"},
        Case{"equ_name", "=== main.a51\nCOUNT   EQU 10\n        MOV R7,#CO<|>UNT\n", "main.a51:1 COUNT"},
        Case{"the_first_of_two_equ_definitions", "=== main.a51\nN EQU 1\nN EQU 2\n  MOV A,#<|>N\n", "main.a51:1 N"},
        Case{"local_forward", "=== main.a51\n_1:     NOP\n        SJMP _1<|>f\n_1:     NOP\n_1:     NOP\n",
             "main.a51:3 _1"},
        Case{"local_backward", "=== main.a51\n_1:     NOP\n_1:     NOP\n        SJMP _1<|>b\n_1:     NOP\n",
             "main.a51:2 _1"},
        Case{"local_forward_skips_its_own_line", "=== main.a51\n_1:     SJMP _1<|>f\n_1:     NOP\n", "main.a51:2 _1"},
        Case{"local_by_address_not_by_line",
             "=== main.a51\n        DATA 5\n_1:     DS 1\n_1:     NOP\n        NOP\n        SJMP _1b\n        SJMP "
             "_1<|>f\n",
             "main.a51:2 _1"},
        Case{"include_line", "=== main.a51\n.include \"in<|>c.a51\"\n=== inc.a51\n  NOP\n", "inc.a51:1 "},
        Case{"reserved_word", "=== main.a51\n        M<|>OV A,#1\n", ""},
        Case{"undefined_label", "=== main.a51\n        LJMP nowh<|>ere\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class References : public ::testing::TestWithParam<Case> {};

TEST_P(References, AreEveryUseOfTheName) {
  const Fixture fixture = parse_fixture(GetParam().fixture);
  const Program program = assemble_fixture(fixture);
  EXPECT_EQ(shown(fixture, program.references(fixture.cursor_path, fixture.line, fixture.column, true)),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Program, References,
    ::testing::Values(
        Case{"label_in_code_not_in_comments_or_strings",
             "=== main.a51\n.include \"inc.a51\"\nloop: DJNZ R7,lo<|>op ; loop\n  DB 'loop'\n  LJMP loop\n=== "
             "inc.a51\n  "
             "SJMP loop\n",
             "main.a51:2 loop | main.a51:2 loop | main.a51:4 loop | inc.a51:1 loop"},
        Case{"label_names_are_case_sensitive", "=== main.a51\nLoop: NOP\n  SJMP Lo<|>op\n  SJMP LOOP\nLOOP: NOP\n",
             "main.a51:1 Loop | main.a51:2 Loop"},
        Case{"equ_name_everywhere_it_is_replaced", "=== main.a51\nCR EQU 0Dh\n  MOV A,#<|>CR ; CR\n  DB 'CR',CRLF\n",
             "main.a51:1 CR | main.a51:2 CR | main.a51:2 CR | main.a51:3 CR"},
        Case{"local_label_by_the_definition_each_reaches",
             "=== main.a51\n_1:     NOP\n        SJMP _1b\n        SJMP _1f\n_<|>1:     NOP\n        SJMP _1b\n",
             "main.a51:3 _1f | main.a51:4 _1 | main.a51:5 _1b"},
        Case{"local_label_in_a_file_included_twice_by_its_first_reading",
             "=== main.a51\n.include \"inc.a51\"\n.include \"inc.a51\"\n=== inc.a51\n_<|>1:     NOP\n        SJMP _1b\n",
             "inc.a51:1 _1 | inc.a51:2 _1b"},
        Case{"nothing_after_the_end_of_file_marker",
             "=== main.a51\nCR EQU 0Dh\n  MOV A,#<|>CR\n\x1A  MOV A,#CR\n", "main.a51:1 CR | main.a51:2 CR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramReferences, LeaveOutTheDefinitionWhenAsked) {
  const Fixture fixture = parse_fixture("=== main.a51\nloop: DJNZ R7,lo<|>op\n  SJMP loop\n");
  const Program program = assemble_fixture(fixture);
  EXPECT_EQ(shown(fixture, program.references(fixture.cursor_path, fixture.line, fixture.column, false)),
            "main.a51:1 loop | main.a51:2 loop");
}

// ---------------------------------------------------------------------------
// Rename: the files after the edits, or the refusal.

class Renames : public ::testing::TestWithParam<Case> {};

std::string renamed(const Fixture& fixture, const std::vector<Edit>& edits) {
  std::map<std::string, std::string> texts = fixture.texts;
  // Edits apply from the end, so earlier offsets stay right.
  std::vector<Edit> sorted = edits;
  // Paths go up, lines and columns go down. In "wait: DJNZ R7,wait" the operand at column 14 is
  // replaced before the label at column 0; the other way round "pause", one letter longer, would
  // push the operand to 15 and its edit would hit the wrong bytes. The edits must not overlap.
  std::sort(sorted.begin(), sorted.end(), [](const Edit& a, const Edit& b) {
    return a.place.path != b.place.path         ? a.place.path < b.place.path
           : a.place.at.line != b.place.at.line ? a.place.at.line > b.place.at.line
                                                : a.place.at.begin > b.place.at.begin;
  });
  for (const Edit& edit : sorted) {
    std::string& text = texts[edit.place.path];
    const face::Text lines = face::read_text(text);
    const std::size_t start =
        static_cast<std::size_t>(lines.lines[static_cast<std::size_t>(edit.place.at.line)].start);
    text.replace(start + static_cast<std::size_t>(edit.place.at.begin),
                 static_cast<std::size_t>(edit.place.at.end - edit.place.at.begin), edit.text);
  }
  std::string out;
  // The map keeps paths in order, which is why inc.a51 comes before main.a51 in the expected
  // texts. Files that no edit touched are printed too. For a path without a slash, npos + 1 wraps
  // to 0 and the whole path is shown.
  for (const auto& [path, text] : texts) out += "=== " + path.substr(path.rfind('/') + 1) + "\n" + text;
  return out;
}

// The fixture's new name follows the files, after a line "=== rename to NAME".
TEST_P(Renames, ChangeEveryUseOrSayWhyNot) {
  std::string text = GetParam().fixture;
  const std::size_t to = text.find("=== rename to ");
  const std::string new_name = text.substr(to + 14, text.find('\n', to) - to - 14);
  // This has to happen before parse_fixture, which would otherwise see a further "===" line. All
  // text from the marker on is cut, so the marker must come last and end in a newline, where the
  // name stops; 14 above is the marker's length. In a fixture without it, erase gets npos and
  // throws std::out_of_range.
  text.erase(to);
  const Fixture fixture = parse_fixture(text);
  const Program program = assemble_fixture(fixture);
  const auto result = program.rename(fixture.cursor_path, fixture.line, fixture.column, new_name);
  if (const auto* refusal = std::get_if<Refusal>(&result))
    EXPECT_EQ(refusal->why, GetParam().expected);
  else
    EXPECT_EQ(renamed(fixture, std::get<std::vector<Edit>>(result)), GetParam().expected);
}

// A label is renamed in code alone, so the "wait" in the comment stays, while an EQU name is also
// replaced inside strings. The new name of an EQU is refused even if it occurs just in a comment.
// A label cannot take a name that code uses but nothing defines: once x became later, LJMP later
// would suddenly find a target. Reserved words are known in small letters too, as acc shows.
INSTANTIATE_TEST_SUITE_P(
    Program, Renames,
    ::testing::Values(
        Case{"label_across_files",
             "=== main.a51\n.include \"inc.a51\"\nwait: DJNZ R7,wa<|>it ; wait\n=== inc.a51\n  CALL wait\n=== rename "
             "to pause\n",
             "=== inc.a51\n  CALL pause\n=== main.a51\n.include \"inc.a51\"\npause: DJNZ R7,pause ; wait\n"},
        Case{"equ_name_in_strings_too", "=== main.a51\nESC EQU 1Bh\n  DB <|>ESC,'ESC'\n=== rename to ESCAPE\n",
             "=== main.a51\nESCAPE EQU 1Bh\n  DB ESCAPE,'ESCAPE'\n"},
        Case{"to_a_reserved_word", "=== main.a51\nx<|>: NOP\n=== rename to acc\n",
             "acc is a reserved word (a special function register)"},
        Case{"to_a_label_name", "=== main.a51\nx<|>: NOP\ny: NOP\n=== rename to y\n",
             "y is already a label, defined in main.a51, line 2"},
        Case{"to_an_equ_name", "=== main.a51\nN EQU 3\nx<|>: NOP\n=== rename to N\n",
             "N is already an EQU name, defined in main.a51, line 1"},
        Case{"equ_to_a_word_of_a_comment", "=== main.a51\nN<|> EQU 3\n  NOP ; wait here\n=== rename to wait\n",
             "wait is already used in main.a51, line 2"},
        Case{"label_to_an_undefined_name_in_code", "=== main.a51\nx<|>: NOP\n  LJMP later\n=== rename to later\n",
             "later is already used in main.a51, line 2"},
        Case{"to_no_name", "=== main.a51\nx<|>: NOP\n=== rename to 2x\n",
             "\"2x\" is not a name: a name is a letter, then letters, digits or '_'"},
        Case{"a_local_label", "=== main.a51\n_1<|>: SJMP _1b\n=== rename to _2\n",
             "local labels are found by address, not by name: rename _1 by hand"},
        Case{"a_reserved_word", "=== main.a51\n  MO<|>V A,#1\n=== rename to LOAD\n",
             "MOV is a reserved word of the assembler"},
        Case{"nothing", "=== main.a51\n ; a co<|>mment\n=== rename to x\n", "there is no label or EQU name here"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Notes, symbols, completion.

// Notes as "FILE:LINE WORD: message" for errors, "FILE:LINE WORD: warning"
// for the checker's warnings, whose wording is the checker's.
std::string notes_of(const Fixture& fixture) {
  std::vector<std::string> notes;
  for (const Note& note : assemble_fixture(fixture).notes())
    notes.push_back(show(fixture, note.place) + ": " + (note.severity == Severity::error ? note.message : "warning"));
  return join(notes);
}

TEST(ProgramNotes, SitOnTheWordTheyNameInTheirFile) {
  // The ';' inside 'x;y' belongs to the string, so the error covers the whole quoted word and the
  // comment starts at the second ';'. That line gives two notes, a warning on FOO and an error on
  // what follows it. MSG is warned about inside quotes because EQU names are replaced there.
  const Fixture fixture = parse_fixture(
      "=== main.a51\n        MOV A,#1\n        MOV A,,B  ; two commas\n.include \"inc.a51\"\n=== inc.a51\n  "
      "DB 1\n\tFOO 'x;y'\t; no such word\nMSG EQU 1\n  DB 'MSG'\n");
  EXPECT_EQ(notes_of(fixture),
            "main.a51:2 ,: syntax error\ninc.a51:2 FOO: warning\ninc.a51:2 'x;y': syntax error\n"
            "inc.a51:4 MSG: warning");
}

// They start where tarnel-lint puts them: an error of the whole line at
// its first column, over its code; one found at the line's end, there.
TEST(ProgramNotes, StartAtTheCheckersColumn) {
  const Fixture fixture = parse_fixture("=== main.a51\n  ORG 10h\n  ORG 8  ; back\n  MOV A,#1\n  MOV R0,\n");
  // The note on ORG 8, which goes back behind 10h, covers the line from column 0 without its
  // comment, hence the two extra blanks before ORG. The note on "MOV R0," covers nothing, so no
  // word stands before its colon. "Uncorrect" has to match the message letter by letter.
  EXPECT_EQ(notes_of(fixture), "main.a51:2   ORG 8: Uncorrect directive Org\nmain.a51:4 : syntax error");
  const std::vector<Note> notes = assemble_fixture(fixture).notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].place.at, (Stretch{3, 9, 9}));
}

TEST(ProgramNotes, OfAMainFileThatCannotBeOpenedGoToIt) {
  Fixture fixture = parse_fixture("=== main.a51\n  NOP\n");
  fixture.texts.clear();
  const std::vector<Note> notes = assemble_fixture(fixture).notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].place.path, fixture.main);
  EXPECT_EQ(notes[0].severity, Severity::error);
}

TEST(ProgramNotes, AfterTheLastLineSitOnTheLastLine) {
  const Fixture fixture = parse_fixture("=== main.a51\n  NOP\n  NOP { open");  // no newline at the end
  EXPECT_EQ(notes_of(fixture), "main.a51:2   NOP: end of file inside comment\nmain.a51:2  { open: syntax error");
}

TEST(ProgramSymbols, AreTheLabelsAndEquNamesOfTheFile) {
  const Fixture fixture = parse_fixture(
      "=== main.a51\nCOUNT   EQU 10\n        DATA 30h\nvar:    DS 1\nstart:  NOP\n_1:     SJMP _1b\n.include "
      "\"inc.a51\"\n=== inc.a51\nother: NOP\n");
  const Program program = assemble_fixture(fixture);
  std::vector<std::string> symbols;
  // Indexed by the number of the symbol's kind, so the order must follow that enumeration; a kind
  // added in the middle would shift the words, and one past the end would read outside the array.
  const char* kinds[] = {"code", "data", "local", "equ"};
  for (const Symbol& s : program.symbols(fixture.main))
    symbols.push_back(s.name + " " + kinds[static_cast<int>(s.kind)] + " " + s.detail + " @" +
                      std::to_string(s.line.line + 1) + ":" + std::to_string(s.name_at.begin) + "-" +
                      std::to_string(s.name_at.end));
  // Lines are shown from 1, columns from 0 with the end left out, so COUNT is 1:0-5. other is
  // missing because it is defined in inc.a51 and the symbols of the main file were asked for.
  // start is at 0000h although var comes before it, as DS under DATA puts nothing into the code.
  EXPECT_EQ(join(symbols), "COUNT equ 10 @1:0-5\nvar data 30h @3:0-3\nstart code 0000h @4:0-5\n_1 local 0001h @5:0-2");
}

TEST(ProgramCompletion, OffersWordsInTheCaseBeingTyped) {
  const Fixture fixture = parse_fixture("=== main.a51\nLIMIT EQU 3\nstart: NOP\n  mo<|>\n  SJMP start\n");
  const Program program = assemble_fixture(fixture);
  // Collected by word, so the order of the offers does not matter here. emplace keeps the first
  // kind if a word is offered twice.
  std::map<std::string, CompletionKind> offered;
  for (const Completion& c : program.completions(fixture.cursor_path, fixture.line, fixture.column))
    offered.emplace(c.text, c.kind);
  // The word before the cursor is "mo", so reserved words are expected in small letters. Names
  // from the file keep their own spelling, as LIMIT does.
  EXPECT_EQ(offered["mov"], CompletionKind::mnemonic);
  EXPECT_EQ(offered["r7"], CompletionKind::reg);
  EXPECT_EQ(offered["psw"], CompletionKind::sfr);
  EXPECT_EQ(offered["cy"], CompletionKind::bit);
  EXPECT_EQ(offered["org"], CompletionKind::keyword);
  EXPECT_EQ(offered["start"], CompletionKind::label);
  EXPECT_EQ(offered["LIMIT"], CompletionKind::equ);
  EXPECT_FALSE(offered.count("MOV"));

  const Fixture upper = parse_fixture("=== main.a51\n  NOP\n  MOV A,#1\n  <|>\n");
  bool has_upper = false;
  for (const Completion& c : assemble_fixture(upper).completions(upper.cursor_path, upper.line, upper.column))
    has_upper = has_upper || c.text == "MOV";
  EXPECT_TRUE(has_upper);
}

// ---------------------------------------------------------------------------
// The scan of names: what the scanner reads as identifiers, '*' marking
// the reserved ones.

class Names : public ::testing::TestWithParam<Case> {};

TEST_P(Names, AreWhatTheScannerReadsAsIdentifiers) {
  face::Request request = face::request_for("m.a51");
  // The source is handed over in memory under the name the request asks for, and with disk off no
  // file of that name can take its place.
  request.sources.texts["m.a51"] = GetParam().fixture;
  request.sources.disk = false;
  const face::Result result = face::assemble(request);
  ASSERT_FALSE(result.record.texts.empty());
  const face::Text& text = result.record.texts[0];
  std::vector<std::string> words;
  for (const face::Token& token : face::tokens(result.record, 0).tokens)
    if (token.kind == face::TokenKind::name) {
      const std::string word(face::token_text(text, token));
      words.push_back(word + (face::find_word(word) ? "*" : ""));
    }
  EXPECT_EQ(join(words, " "), GetParam().expected);
}

// FFh is a name because it starts with a letter; 12x splits into 12 and the name x, and 0X1F into
// 0 and X1F, while 0x1F with a small x is one number. An EQU line gives the names of its text
// alone: loop, not X. It does so even in the middle of a comment: in the "swallowed" case k
// counts, the '}' after it does not close the comment, and w stays hidden until the '}' on the
// third line.
INSTANTIATE_TEST_SUITE_P(
    SourceWords, Names,
    ::testing::Values(Case{"label_and_instruction", "loop: DJNZ R7,loop ; loop", "loop DJNZ* R7* loop"},
                      Case{"strings", "  DB 'loop', \"it's\" , y", "DB* y"},
                      Case{"string_over_two_lines", "  DB 'one\ntwo' , three", "DB* three"},
                      Case{"bit_of_a_register", "  SETB P1.3", "SETB* P1*"},
                      Case{"bit_of_a_label", "  MOV C,flag.1\nflag.3", "MOV* C* flag flag"},
                      Case{"include_directive", ".include \"x.inc\"", ""},
                      Case{"block_comment_over_lines", "x { comment\n spanning } after", "x after"},
                      Case{"numbers", "  DW 0FFh, FFh, 12x, 0x1F, 0X1F, 101b, 17o", "DW* FFh x X1F"},
                      Case{"equ_line_gives_its_text", "X EQU loop+1 ; c\n  MOV A,#X", "loop MOV* A* X"},
                      Case{"equ_line_inside_a_comment_is_swallowed", "{ start\nQ EQU k}\nw } d", "k d"},
                      Case{"double_slash_comment", "x//2 y\nx/2", "x x"},
                      Case{"shift_makes_dot_an_operator", "  DB x<<y.2", "DB* x y"}),
    [](const auto& info) { return std::string(info.param.name); });

// An EQU definition line as the line reader takes it: the name the run
// records (empty: no definition) and its text.
class EquDefinitions : public ::testing::TestWithParam<Case> {};

TEST_P(EquDefinitions, AreWhatTheLineReaderTakes) {
  face::Request request = face::request_for("m.a51");
  request.sources.texts["m.a51"] = std::string(GetParam().fixture) + "\n";
  request.sources.disk = false;
  const face::Result result = face::assemble(request);
  std::string found;
  for (const face::Equ& equ : result.record.equs) found += "[" + equ.name + "]=" + equ.text;
  EXPECT_EQ(found, GetParam().expected);
}

// The first character of the line begins the name, even a blank or a semicolon, so "; equ table"
// is a definition and no comment. EQU may be in small letters, needs a blank after it, and needs
// some text before the comment, which is itself cut off: "10 ; c" gives 10.
INSTANTIATE_TEST_SUITE_P(
    SourceWords, EquDefinitions,
    ::testing::Values(Case{"name_and_text", "COUNT EQU 10 ; c", "[COUNT]=10"},
                      Case{"tabs", "COUNT\tequ\t10", "[COUNT]=10"},
                      Case{"blank_first", " COUNT EQU 10", ""},  // the name " " is followed by COUNT, not EQU
                      Case{"blank_name", "  EQU 1", "[ ]=1"},    // a definition of the name " "
                      Case{"semicolon_name", "; equ table", "[;]=table"},
                      Case{"no_text", "COUNT EQU ; c", ""},
                      Case{"no_blank_after", "COUNT EQU", ""},
                      Case{"longer_word", "COUNT EQUATE 1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnel::lsp

namespace tarnel::lsp {
namespace {

// Every local reference of the example programs (_1f, _2B, ...), each the
// target of a relative jump: the definition the analysis picks has the
// address that the jump's offset byte reaches.
TEST(ProgramLocalLabels, ReachWhatTheAssemblerEncodesInTheExamples) {
  int checked = 0;
  for (const char* name : {"arith.a51", "blink.a51", "clock.a51", "hello.a51", "sort.a51", "tables.a51"}) {
    face::Request request = face::request_for(name);
    request.sources.folder = std::string(TARNEL_SOURCE_DIR) + "/examples";
    face::Result result = face::assemble(request);
    ASSERT_EQ(result.status, 0) << name;
    // A copy, taken before the result is moved into the Program below, because the loops go on
    // reading statements, labels and bytes from it.
    const face::Record record = result.record;
    const Program program(record.files[0].path, std::move(result), {});
    std::vector<face::Tokens> tokens;
    for (int f = 0; f < static_cast<int>(record.texts.size()); ++f) tokens.push_back(face::tokens(record, f));
    for (const face::Statement& s : record.statements) {
      const std::string& path = record.files[static_cast<std::size_t>(s.file)].path;
      const std::string_view line = program.text(path)->line(s.line - 1);
      // The line up to the end of its last token but comments.
      std::size_t code_end = 0;
      const face::Tokens& all = tokens[static_cast<std::size_t>(s.file)];
      const face::LineTokens& here = all.lines[static_cast<std::size_t>(s.line - 1)];
      // t.column counts from 1, so column - 1 + length is the offset just past the token. In "SJMP
      // _1b ; see _2f" the last token before the comment ends at 8, code becomes "SJMP _1b", and
      // the _2f is not looked at. A line of comment alone leaves 0 and an empty code.
      for (int k = here.first; k < here.first + here.count; ++k)
        if (const face::Token& t = all.tokens[static_cast<std::size_t>(k)]; t.kind != face::TokenKind::comment)
          code_end = std::max(code_end, static_cast<std::size_t>(t.column - 1 + t.length));
      const std::string_view code = line.substr(0, code_end);
      for (std::size_t at = code.find('_'); at != std::string_view::npos; at = code.find('_', at + 1)) {
        // A reference is a word of three characters: '_', one more, and a direction letter. "_12f"
        // is passed over because a word character follows the third, "a_1b" because one stands
        // before the underscore; the definition "_1:" fails on the letter test below.
        const bool whole =
            (at == 0 || !face::is_word_char(code[at - 1])) && (at + 3 == code.size() || !face::is_word_char(code[at + 3]));
        if (!whole || at + 3 > code.size() || std::string_view("fFbB").find(code[at + 2]) == std::string_view::npos)
          continue;
        const std::vector<Place> found = program.definition(path, s.line - 1, static_cast<int>(at) + 1);
        ASSERT_EQ(found.size(), 1u) << name << " line " << s.line;
        // A relative jump ends in a signed offset counted from the next instruction. For a jump at
        // 0010h, 2 bytes long with a last byte of FBh, that is 0010h + 2 - 5 = 000Dh. The int8_t
        // cast gives the sign, and the uint16_t cast wraps the sum to a 16-bit address.
        const auto target = static_cast<std::uint16_t>(s.address + s.size + static_cast<std::int8_t>(record.bytes(s).back()));
        bool matches = false;
        // Several labels may be called _1, so a match on name and address alone could be another
        // label than the one found. Line and file tie it to the place that definition returned;
        // label lines count from 1, places from 0.
        for (const face::Label& label : record.labels)
          matches = matches ||
                    (label.name == code.substr(at, 2) && label.value == target && label.line - 1 == found[0].at.line &&
                     record.files[static_cast<std::size_t>(label.file)].path == found[0].path);
        EXPECT_TRUE(matches) << name << " line " << s.line << ": " << code;
        ++checked;
      }
    }
  }
  // Without this the test would also pass if the scan above met no local reference at all.
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace tarnel::lsp
