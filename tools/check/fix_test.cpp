// The fixes that the checker's warnings carry: each applied to its source
// takes the warning away and gives the image the bytes that were meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/check.h"

namespace tarnel::check {
namespace {

// Table-driven tests that close a loop: a source is assembled from memory and checked, the edits
// of the expected finding are applied to its text, and the result is assembled and checked again.
// Both suites share run, applied and finding_with; Fix takes the finding's single fix, Choices the
// first of several offered. Edits must be applied with the result of the run they came from, since
// their lines and columns refer to that run's raw text.
struct FixCase {
  // Becomes part of the test's name through the lambda that ends the suite, so it must be unique
  // there and hold only letters, digits and underscores.
  const char* name;
  std::string source;  // main.a51
  // Searched for as a substring, and it must be gone after the fix, so it should be specific to
  // the warning under test.
  const char* warning;  // a part of the message
  std::string fixed;   // the source with the fix applied
  // Compared byte for byte. An image with a zero byte needs a std::string built with its length,
  // as a plain literal would end at the zero.
  std::string image;   // the image of the fixed source
};

face::Result run(const std::string& source) {
  face::Request request = face::request_for("main.a51");
  // With the disk off, a run sees the two texts set here and does not depend on the directory the
  // test starts in; defs.inc serves the .include case.
  request.sources.disk = false;
  request.sources.texts["main.a51"] = source;
  request.sources.texts["defs.inc"] = "K EQU 5\n";
  return face::assemble(request);
}

// `source` with the edits applied, those later on a line first.
std::string applied(const face::Result& result, std::vector<Edit> edits) {
  // The comparison is turned round to sort from the end of the text backwards. An edit that
  // changes the length moves only what follows it, so the offsets of the edits still to come stay
  // right.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return std::tie(b.line, b.column) < std::tie(a.line, a.column); });
  const face::Text& text = result.record.texts[0];
  std::string out = text.bytes;
  for (const Edit& e : edits) {
    // Line and column are 1-based, the offset 0-based: the 0 put before FFh in " mov a,#FFh" on
    // the first line goes in at column 9, offset 8.
    const std::size_t at = static_cast<std::size_t>(text.lines[static_cast<std::size_t>(e.line - 1)].start + e.column - 1);
    out.replace(at, static_cast<std::size_t>(e.length), e.text);
  }
  return out;
}

// Gives the first match, as a pointer into `findings`: the vector must outlive it, so the tests
// keep theirs in a local variable. Null when nothing matches.
const Finding* finding_with(const std::vector<Finding>& findings, const char* part) {
  for (const Finding& f : findings)
    if (f.message.find(part) != std::string::npos) return &f;
  return nullptr;
}

class Fix : public testing::TestWithParam<FixCase> {};

TEST_P(Fix, TakesTheWarningAwayAndGivesTheMeantBytes) {
  const FixCase& c = GetParam();
  const face::Result before = run(c.source);
  const std::vector<Finding> findings = check(before);
  const Finding* f = finding_with(findings, c.warning);
  // ASSERT rather than EXPECT, because the lines below dereference f.
  ASSERT_NE(f, nullptr) << "no warning with " << c.warning;
  ASSERT_FALSE(f->fix.empty());
  // applied() edits the first text whatever file an edit names, so an edit of another file has to
  // be caught here.
  for (const Edit& e : f->fix) EXPECT_EQ(e.file, 0);
  const std::string fixed = applied(before, f->fix);
  EXPECT_EQ(fixed, c.fixed);
  const face::Result after = run(fixed);
  // A fix that silences the warning but leaves a source that does not assemble fails here, with
  // the assembler's output shown.
  EXPECT_EQ(after.status, 0) << after.console;
  EXPECT_EQ(after.image, c.image);
  // The temporary vector lives to the end of this statement, long enough for a comparison with
  // null.
  EXPECT_EQ(finding_with(check(after), c.warning), nullptr);
}

// The images show that the meaning is mended and not just the warning gone. SIZE*2 with the bare
// text 8+2 is 8+2*2 = 12, while the parentheses make it 20, the 14h after the opcode 74h of MOV
// A,#data. A jump's last byte counts from the address after the jump: "Loop: sjmp Loop" goes back
// over its own two bytes (FEh, -2), and with a nop between label and jump it is FDh, -3.
INSTANTIATE_TEST_SUITE_P(
    Warnings, Fix,
    testing::Values(
        FixCase{"equ_text_in_parentheses", "SIZE EQU 8+2 ; size\n mov a,#SIZE*2\n", "stands for the text",
                "SIZE EQU (8+2) ; size\n mov a,#SIZE*2\n", "\x74\x14"},
        FixCase{"tab_in_a_db_string", " db 'a\tb'\n", "tab inside a string", " db 'a',9,'b'\n", "a\tb"},
        FixCase{"tab_in_a_dw_string", " dw \"x\t\"\n", "tab inside a string", " dw \"x\",9,\"\"\n",
                std::string("\0x\0\t", 4)},
        FixCase{"tab_as_a_character", " mov a,#'\t'\n", "tab inside a character", " mov a,#9\n", "\x74\x09"},
        FixCase{"byte_order_mark", "\xEF\xBB\xBF nop\n", "byte-order mark", " nop\n", std::string(1, '\0')},
        FixCase{"semicolon_defined_by_equ", "; equ table follows\n nop ; no more\n", "defines ';'",
                ";; equ table follows\n nop ; no more\n", std::string(1, '\0')},
        FixCase{"hex_without_a_digit", " mov a,#FFh\n", "must start with a digit", " mov a,#0FFh\n", "\x74\xFF"},
        FixCase{"hex_without_a_digit_in_an_equ_text", "MASK EQU F0h\n anl a,#MASK\n", "must start with a digit",
                "MASK EQU 0F0h\n anl a,#MASK\n", "\x54\xF0"},
        FixCase{"label_in_another_letter_case", "Loop: sjmp loop\n", "case-sensitive", "Loop: sjmp Loop\n", "\x80\xFE"},
        FixCase{"equ_name_in_another_letter_case", "PORT EQU 90h\n mov port,#1\n", "names are case-sensitive",
                "PORT EQU 90h\n mov PORT,#1\n", "\x75\x90\x01"},
        FixCase{"include_in_capitals", ".INCLUDE \"defs.inc\"\n mov a,#K\n", "not a directive",
                ".include \"defs.inc\"\n mov a,#K\n", "\x74\x05"},
        FixCase{"label_without_its_colon", "loop nop\n sjmp loop\n",
                "syntax error; write loop:", "loop: nop\n sjmp loop\n", std::string("\x00\x80\xFD", 3)},
        FixCase{"equ_after_blanks", "  \tTEN EQU 10\n mov a,#TEN\n", "must start in the first column",
                "TEN EQU 10\n mov a,#TEN\n", "\x74\x0A"}),
    [](const testing::TestParamInfo<FixCase>& info) { return info.param.name; });

// The fixes offered as guesses: the first one applied takes its warning
// away, and the others are there, in order.
struct ChoiceCase {
  const char* name;
  std::string source;
  const char* warning;
  // All the titles, in the order offered; a choice added, lost or moved fails the case.
  std::vector<std::string> titles;
  std::string fixed;  // with the first choice applied
  std::string image;
};

class Choices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choices, TheFirstTakesTheWarningAway) {
  const ChoiceCase& c = GetParam();
  const face::Result before = run(c.source);
  const std::vector<Finding> findings = check(before);
  const Finding* f = finding_with(findings, c.warning);
  ASSERT_NE(f, nullptr) << "no warning with " << c.warning;
  // A finding with guesses must not carry a plain fix as well, or a tool could apply one of them
  // as if it were certain.
  EXPECT_TRUE(f->fix.empty());
  std::vector<std::string> titles;
  for (const Choice& choice : f->choices) titles.push_back(choice.title);
  EXPECT_EQ(titles, c.titles);
  // front() on an empty vector is undefined, so the test has to stop here when there are no
  // choices.
  ASSERT_FALSE(f->choices.empty());
  // Only the first choice is applied; the others are checked by title alone.
  const std::string fixed = applied(before, f->choices.front().edits);
  EXPECT_EQ(fixed, c.fixed);
  const face::Result after = run(fixed);
  EXPECT_EQ(after.status, 0) << after.console;
  EXPECT_EQ(after.image, c.image);
  EXPECT_EQ(finding_with(check(after), c.warning), nullptr);
}

// A replacement follows the letter case of the word it replaces (movv to mov, NOOP to NOP).
// Renaming a label has to edit its uses along with its definition, or the jumps would still name
// the reserved word. The last case already defines add_, so the new name moves on to add_1; its
// jump at address 2 ends at 4 and goes back to 1, which is FDh, -3.
INSTANTIATE_TEST_SUITE_P(Warnings, Choices,
                         testing::Values(ChoiceCase{"nearest_mnemonics_in_the_word_s_case",
                                                    " movv a,#1\n",
                                                    "did you mean",
                                                    {"write mov", "write movc", "write movx"},
                                                    " mov a,#1\n",
                                                    "\x74\x01"},
                                         ChoiceCase{"nearest_mnemonic_in_capitals",
                                                    " NOOP\n",
                                                    "did you mean",
                                                    {"write NOP"},
                                                    " NOP\n",
                                                    std::string(1, '\0')},
                                         ChoiceCase{"label_alone_on_its_line_without_its_colon",
                                                    "loop\n sjmp loop\n",
                                                    "did you mean",
                                                    {"write loop:", "write ljmp", "write nop", "write pop"},
                                                    "loop:\n sjmp loop\n",
                                                    "\x80\xFE"},
                                         ChoiceCase{"reserved_word_as_a_label_and_its_uses",
                                                    "add: nop\n sjmp add\n ljmp add\n",
                                                    "cannot name a label",
                                                    {"rename the label to add_"},
                                                    "add_: nop\n sjmp add_\n ljmp add_\n",
                                                    std::string("\x00\x80\xFD\x02\x00\x00", 6)},
                                         ChoiceCase{"reserved_word_as_a_label_a_free_name",
                                                    "add_: nop\nadd: nop\n sjmp add\n",
                                                    "cannot name a label",
                                                    {"rename the label to add_1"},
                                                    "add_: nop\nadd_1: nop\n sjmp add_1\n",
                                                    std::string("\x00\x00\x80\xFD", 4)}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// A string that its line does not close gets the warning but no fix: an
// edit there would reach past the line.
TEST(FixOfATab, NoneForAStringItsLineDoesNotClose) {
  const face::Result result = run(" mov a,#'\t\n nop\n");
  const std::vector<Finding> findings = check(result);
  // The shorter part matches the warning in both its wordings, for a string and for a character.
  const Finding* f = finding_with(findings, "tab inside a");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->fix.empty());
}

}  // namespace
}  // namespace tarnel::check
