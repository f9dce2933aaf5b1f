// Completion by context and signature help: each case a fixture with its
// cursor, and what the editor is offered there.
#include "lsp/context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lsp/fixture.h"
#include "lsp/signature.h"

namespace tarnel::lsp {
namespace {

using testing::assemble_fixture;
using testing::Fixture;
using testing::parse_fixture;

// Splits at white space, so an empty string gives no words and the loops over it check nothing.
std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One case of the Offers suite. The word lists are separated by blanks and need not be complete:
// an item in neither list goes unnoticed.
struct Offer {
  const char* name;
  const char* fixture;
  const char* offered;  // items that must be there ("-" for none at all, "=" for no context)
  const char* not_offered;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const Offer& c, std::ostream* out) { *out << c.name; }

// Assembles the fixture first, because labels, EQU names and addresses come from the program's
// record. The cursor is where "<|>" stands in the text.
std::optional<std::vector<Completion>> offered(const char* text, std::vector<std::string> files = {}) {
  const Fixture fixture = parse_fixture(text);
  const Program program = assemble_fixture(fixture);
  return context_completions(program, fixture.cursor_path, fixture.line, fixture.column, [&] { return files; });
}

class Offers : public ::testing::TestWithParam<Offer> {};

// Tells three outcomes apart: no context, a context with nothing to offer, and a list. The first
// two look alike to a user but differ for the caller, which falls back to the plain completions
// only without a context.
TEST_P(Offers, FitTheContext) {
  const Offer& c = GetParam();
  const auto items = offered(c.fixture);
  // The conversion to std::string compares the characters; == on two char pointers would compare
  // addresses.
  if (std::string(c.offered) == "=") {
    EXPECT_FALSE(items.has_value());
    return;
  }
  // ASSERT leaves the test here, so the dereferences below never touch an empty optional.
  ASSERT_TRUE(items.has_value());
  if (std::string(c.offered) == "-") {
    EXPECT_TRUE(items->empty());
    return;
  }
  // A set is enough, since the cases ask whether a text is offered and not in which order or how
  // often.
  std::set<std::string> texts;
  for (const Completion& item : *items) texts.insert(item.text);
  for (const std::string& w : words(c.offered)) EXPECT_TRUE(texts.count(w)) << w << " is not offered";
  for (const std::string& w : words(c.not_offered)) EXPECT_FALSE(texts.count(w)) << w << " is offered";
}

// The cases go through the operand kinds, then narrowing, then the places without operands. "ANL
// C," allows both a bit and an inverted bit, so TR0 and /TR0 are expected together. The local
// label case puts _1 at 0, the two-byte SJMP at 1, the next _1 at 3 and _2 at 4, so _2 can be
// reached only forwards. The last two cases belong together: an EQU's text gives no context, while
// the comment on such a line gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Context, Offers,
    ::testing::Values(
        Offer{"first_operand_of_mov", "=== main.a51\n  MOV <|>\n", "A R0 R7 @R0 @R1 DPTR C P1 SP CY", "AB PC @DPTR #"},
        Offer{"second_operand_of_mov_a", "=== main.a51\n  MOV A,<|>\n", "R3 @R1 # P1", "A DPTR C CY"},
        Offer{"second_operand_after_a_direct_address", "=== main.a51\n  MOV P1,<|>\n", "A R0 @R0 # SP", "DPTR CY"},
        Offer{"a_bit_after_setb", "=== main.a51\n  SETB <|>\n", "C CY TR0 EA", "A P1 R0"},
        Offer{"a_bit_after_jb", "=== main.a51\n  JB <|>\n", "TR0 RI", "A C P1"},
        Offer{"an_inverted_bit", "=== main.a51\n  ANL C,<|>\n", "/TR0 TR0", "A #"},
        Offer{"lower_case_as_written", "=== main.a51\n  mov a,<|>\n", "r3 @r1 p1", "R3"},
        Offer{"labels_for_a_jump", "=== main.a51\nstart:  NOP\nbuf: DS 2\n  SJMP <|>\n", "start", "buf A TR0"},
        Offer{"local_labels_that_reach_a_definition",
              "=== main.a51\n_1:     NOP\n        SJMP _<|>1f\n_1:     NOP\n_2:     NOP\n", "_1b _1f _2f", "_2b"},
        Offer{"ram_labels_and_sfrs_for_a_direct_address", "=== main.a51\nbuf: DS 2\n  INC <|>\n", "buf P1 A R0 @R0 DPTR",
              "TR0"},
        Offer{"equ_names_after_a_hash", "=== main.a51\nCOUNT EQU 10\n  MOV R7,#<|>\n", "#COUNT #", "R0 COUNT"},
        Offer{"labels_for_a_16_bit_immediate", "=== main.a51\ntable: DB 1\n  MOV DPTR,#<|>\n", "#table", "A"},
        Offer{"what_is_typed_narrows_the_forms", "=== main.a51\n  MOV @<|>\n", "@R0 @R1", "A P1 DPTR"},
        Offer{"an_instruction_without_operands", "=== main.a51\n  RET <|>\n", "-", ""},
        Offer{"after_a_label", "=== main.a51\nhere:   CPL <|>\n", "A C TR0", "R0"},
        Offer{"inside_a_comment", "=== main.a51\n  MOV A,#1 ; MOV <|>\n", "-", ""},
        Offer{"inside_a_block_comment", "=== main.a51\n  { MOV <|> }\n", "-", ""},
        Offer{"inside_a_string", "=== main.a51\n  DB 'MOV <|>'\n", "-", ""},
        Offer{"inside_an_unclosed_string", "=== main.a51\n  MOV A,#'<|>\n", "-", ""},
        Offer{"after_a_closed_string", "=== main.a51\n  MOV A,#'a'<|>\n", "#", ""},
        Offer{"at_the_start_of_a_statement", "=== main.a51\n  MO<|>\n", "=", ""},
        Offer{"after_a_directive", "=== main.a51\n  ORG <|>\n", "=", ""},
        Offer{"in_an_equ_text", "=== main.a51\nX EQU MOV <|>\n", "=", ""},
        Offer{"in_the_comment_of_an_equ_line", "=== main.a51\nX EQU 5 ; the <|>\n", "-", ""}));

// The opening quote is at column 9, so the replaced stretch runs from 10 to the cursor at 12 and
// covers just "bo". "lib/" is returned although it does not begin with "bo", because the names are
// not filtered here.
TEST(IncludeNames, AreTheFilesOfTheFolderReplacingWhatIsTyped) {
  const Fixture fixture = parse_fixture("=== main.a51\n.include \"bo<|>\n");
  const Program program = assemble_fixture(fixture);
  const auto items = context_completions(program, fixture.cursor_path, fixture.line, fixture.column,
                                         [] { return std::vector<std::string>{"board.inc", "lib/"}; });
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].text, "board.inc");
  EXPECT_EQ((*items)[0].kind, CompletionKind::file);
  EXPECT_EQ((*items)[0].replaces, (Stretch{0, 10, 12}));
  EXPECT_EQ((*items)[1].detail, "folder");
}

TEST(IncludeNames, ComeFromTheFolderAndOneLevelDown) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("tarnel_lsp_files_" + std::to_string(::getpid()));
  // create_directories also makes the missing parent, so the first call creates the test folder
  // itself.
  fs::create_directories(folder / "lib");
  fs::create_directories(folder / ".git");
  for (const char* name : {"board.inc", "main.a51", "main.bin", "lib/uart.inc", ".hidden"})
    std::ofstream(folder / name) << "\n";
  const auto names = files_in(folder.string());
  // The folder is removed before the comparison, so a mismatch leaves nothing behind.
  fs::remove_all(folder);
  // main.bin is dropped for its extension and .git and .hidden for their leading dot. The folder
  // appears both as "lib/" and through its file.
  EXPECT_EQ(names, (std::vector<std::string>{"board.inc", "lib/", "lib/uart.inc", "main.a51"}));
}

// _1 is at address 0 and the SJMP at 1, so the label is reached backwards as _1b. The detail gives
// the file name without a folder, and the line counted from 1.
TEST(LocalLabels, ShowTheAddressTheyReach) {
  const auto items = offered("=== main.a51\n_1:     NOP\n        SJMP <|>\n");
  ASSERT_TRUE(items.has_value());
  const auto it = std::find_if(items->begin(), items->end(), [](const Completion& c) { return c.text == "_1b"; });
  // The iterator is dereferenced next, so a missing item has to end the test here.
  ASSERT_NE(it, items->end());
  EXPECT_EQ(it->detail, "0000h, main.a51 line 1");
}

// ---------------------------------------------------------------------------
// Signature help: "the active form [the operand]", and how many forms.

struct Help {
  const char* name;
  const char* fixture;
  // Either "none" or the text the test builds: the active form, the operand's index in brackets,
  // the number of forms, the operand's own text if it has one, and the documentation.
  const char* expected;
};

void PrintTo(const Help& c, std::ostream* out) { *out << c.name; }

class Helps : public ::testing::TestWithParam<Help> {};

// Flattens the help into one line, so that a single comparison covers the active form, the operand
// and the count, and a failure shows them all.
TEST_P(Helps, MarkTheFormAndTheOperand) {
  const Fixture fixture = parse_fixture(GetParam().fixture);
  const Program program = assemble_fixture(fixture);
  const auto help = signature_help(program, fixture.cursor_path, fixture.line, fixture.column);
  std::string shown = "none";
  if (help) {
    const Signature& form = help->forms[static_cast<std::size_t>(help->active)];
    shown = form.label + " [" + std::to_string(help->parameter) + "] of " + std::to_string(help->forms.size());
    // A form without operands has no parameter to mark. For NOP the index is 0 and the list is
    // empty, so the line goes from "of 1" straight to the colon.
    if (static_cast<std::size_t>(help->parameter) < form.parameters.size()) {
      // A parameter is a pair of offsets into the label, begin included and end not, so for "MOV
      // A,#data" the second one cuts out "#data".
      const auto [begin, end] = form.parameters[static_cast<std::size_t>(help->parameter)];
      shown += " " + form.label.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    }
    shown += ": " + form.documentation;
  }
  EXPECT_EQ(shown, GetParam().expected);
}

// The number of forms stays 18 for MOV however much is typed; typing moves the active form
// instead. "MOV A,R" turns from the #data form to Rn, and "JMP x" turns from @A+DPTR to addr16,
// since x cannot begin an indirect operand. The two NOP cases mark the border: touching the
// mnemonic gives no help, one space further gives the form.
INSTANTIATE_TEST_SUITE_P(
    Context, Helps,
    ::testing::Values(
        Help{"mov_after_its_space", "=== main.a51\n  MOV <|>\n",
             "MOV A,#data [0] of 18 A: loads A with an immediate value (2 bytes, 1 cycle)"},
        Help{"mov_a_comma", "=== main.a51\n  MOV A,<|>\n",
             "MOV A,#data [1] of 18 #data: loads A with an immediate value (2 bytes, 1 cycle)"},
        Help{"mov_a_register", "=== main.a51\n  MOV A,R<|>\n",
             "MOV A,Rn [1] of 18 Rn: loads A with the register (1 byte, 1 cycle)"},
        Help{"mov_a_register_in_lower_case", "=== main.a51\n  mov a,r<|>\n",
             "MOV A,Rn [1] of 18 Rn: loads A with the register (1 byte, 1 cycle)"},
        Help{"djnz_a_direct_address", "=== main.a51\n  DJNZ 30h,<|>\n",
             "DJNZ direct,rel [1] of 2 rel: subtracts 1 from a direct byte and jumps if it is not zero (3 bytes, 2 cycles)"},
        Help{"jmp_with_nothing_typed", "=== main.a51\n  JMP <|>\n",
             "JMP @A+DPTR [0] of 2 @A+DPTR: jumps to DPTR plus A (1 byte, 2 cycles)"},
        Help{"jmp_to_a_label", "=== main.a51\nx:  JMP x<|>\n",
             "JMP addr16 [0] of 2 addr16: jumps to any address in the 64 KB code space (3 bytes, 2 cycles)"},
        Help{"call", "=== main.a51\n  CALL <|>\n",
             "CALL addr16 [0] of 1 addr16: calls a subroutine anywhere in the 64 KB code space (3 bytes, 2 cycles)"},
        Help{"no_operands", "=== main.a51\n  NOP<|> \n", "none"},
        Help{"nop_then_a_space", "=== main.a51\n  NOP <|>\n", "NOP [0] of 1: does nothing for one cycle (1 byte, 1 cycle)"},
        Help{"in_a_comment", "=== main.a51\n  NOP ; MOV <|>\n", "none"},
        Help{"a_directive", "=== main.a51\n  DB <|>\n", "none"}));

}  // namespace
}  // namespace tarnel::lsp
