// Hovers on what a statement's words stand for: '$', DS, DATA, ORG, END
// and EQU names, each case a fixture with its cursor and the hover's text.
#include "lsp/values.h"

#include <gtest/gtest.h>

#include "lsp/fixture.h"

namespace tarnel::lsp {
namespace {

using testing::assemble_fixture;
using testing::Fixture;
using testing::parse_fixture;

// Runs each hover case through the assembler and compares the whole hover text with the expected
// one. The table at the end supplies the cases; hover_text parses a case's fixture, assembles it
// and asks the resulting program for the hover at the fixture's cursor, so nothing here calls
// with_values directly. Lines that the program's own hover contributes, such as the address and
// bytes of an ORG, are therefore part of the expected text.
struct Case {
  // Shown by PrintTo in the test output; the generated test names do not use it.
  const char* name;
  const char* fixture;
  // The lines of the hover, joined by line breaks in the order shown.
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the struct's bytes instead of a name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string hover_text(const char* text) {
  const Fixture fixture = parse_fixture(text);
  const Program program = assemble_fixture(fixture);
  const auto hover = program.hover(fixture.cursor_path, fixture.line, fixture.column);
  std::string joined;
  // No hover gives an empty string, so a case that loses its hover fails in the comparison and not
  // on an empty optional.
  if (hover)
    for (const std::string& line : hover->lines) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

class ValueHovers : public ::testing::TestWithParam<Case> {};

// The comparison is exact, so a change of wording in the hovers has to be made in the table too.
TEST_P(ValueHovers, ShowWhatTheWordStandsFor) { EXPECT_EQ(hover_text(GetParam().fixture), GetParam().expected); }

// The numbers follow from the fixtures: with SIZE as 8+2, SIZE*2 is read as 8+2*2 = 12 and not 20,
// while SIZE+2 is 12 both ways and gets no extra line. A DS of 20h bytes at 0F0h ends at 010Fh,
// past a byte. No name generator is passed, so GoogleTest numbers the tests by position, and
// inserting a case shifts the numbers of those behind it.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueHovers,
    ::testing::Values(
        Case{"location_counter", "=== main.a51\n  ORG 100h\n  SJMP <|>$\n",
             "$ = 0100h, the address of this statement's first byte"},
        Case{"location_counter_in_data", "=== main.a51\n  NOP\n  DW $<|>+1\n",
             "$ = 0001h, the address of this statement's first byte"},
        Case{"org_forward", "=== main.a51\n  NOP\n  O<|>RG 10h\n",
             "0001: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\n"
             "ORG 0010h: the location counter goes from 0001h to 0010h, 15 bytes of 0FFh fill"},
        Case{"org_in_place", "=== main.a51\n  ORG<|> 0\n  NOP\n",
             "0000:\nORG 0000h: the location counter goes from 0000h to 0000h"},
        Case{"org_with_an_equ_expression", "=== main.a51\nBASE EQU 8+2\n  ORG<|> BASE*2\n",
             "0000: FF FF FF FF FF FF FF FF FF FF FF FF\n"
             "ORG 000Ch: the location counter goes from 0000h to 000Ch, 12 bytes of 0FFh fill"},
        Case{"org_behind", "=== main.a51\n  ORG 20h\n  ORG<|> 10h\n",
             "0020:\nORG 0010h is behind the location counter, 0020h: it moves nothing"},
        Case{"ds_of_four", "=== main.a51\n  DATA 30h\nv1: DS\nbuf: D<|>S 4\n  NOP\n",
             "buf = 31h: DS reserves 4 bytes of internal RAM, 31h..34h; the next DS starts at 35h"},
        Case{"ds_of_one", "=== main.a51\n  DATA 30h\nv1: DS<|>\n",
             "v1 = 30h: DS reserves 1 byte of internal RAM, 30h; the next DS starts at 31h"},
        Case{"ds_of_256", "=== main.a51\n  DATA 30h\nx: DS<|> 256\n",
             "x = 30h: DS reserves nothing (its size is taken modulo 256)"},
        Case{"ds_sized_by_a_label_is_0_in_pass_1", "=== main.a51\nstart: NOP\nx: DS<|> start+2\n",
             "x = 00h: DS reserves 2 bytes of internal RAM, 00h..01h; the next DS starts at 02h"},
        Case{"ds_past_ffh", "=== main.a51\n  DATA 0F0h\nbig: DS<|> 20h\n",
             "big = F0h: DS reserves 32 bytes of internal RAM, F0h..010Fh; the next DS starts at 0110h"},
        Case{"data", "=== main.a51\n  DA<|>TA 30h\n", "DATA 30h: the next DS reserves from 30h"},
        Case{"data_cut_to_a_byte", "=== main.a51\n  DATA<|> 130h\n",
             "DATA 30h: the next DS reserves from 30h (0130h cut to a byte)"},
        Case{"end", "=== main.a51\n  NOP\n  NOP\n  E<|>ND\n  NOP\n",
             "END at 0002h ends nothing: the lines after it are assembled as well, to the end of the source"},
        Case{"equ_expression", "=== main.a51\nSIZE EQU 8+2\n  MOV A,#SI<|>ZE\n",
             "EQU SIZE = 8+2\ndefined in main.a51, line 1\n= 10 (000Ah)"},
        Case{"equ_expression_inside_a_larger_one", "=== main.a51\nSIZE EQU 8+2\n  MOV A,#SI<|>ZE*2\n",
             "EQU SIZE = 8+2\ndefined in main.a51, line 1\n= 10 (000Ah)\n"
             "here SIZE*2 is 12 (000Ch), not 20: the text replaces the name before the expression is read"},
        Case{"equ_inside_a_larger_one_that_agrees", "=== main.a51\nSIZE EQU 8+2\n  MOV A,#SI<|>ZE+2\n",
             "EQU SIZE = 8+2\ndefined in main.a51, line 1\n= 10 (000Ah)"},
        Case{"equ_at_its_definition", "=== main.a51\nSI<|>ZE EQU 8+2\n",
             "EQU SIZE = 8+2\ndefined in main.a51, line 1\n= 10 (000Ah)"},
        Case{"equ_of_a_label", "=== main.a51\n  NOP\nhere: NOP\nAT EQU here+1\n  LJMP A<|>T\n",
             "EQU AT = here+1\ndefined in main.a51, line 3\n= 2 (0002h)"},
        Case{"equ_of_the_location_counter", "=== main.a51\n  NOP\nHERE EQU $\n  SJMP HE<|>RE\n",
             "EQU HERE = $\ndefined in main.a51, line 2\n= 1 (0001h)"},
        Case{"equ_of_a_register_has_no_value", "=== main.a51\nCNT EQU R7\n  DJNZ CN<|>T,$\n",
             "EQU CNT = R7\ndefined in main.a51, line 1"},
        Case{"equ_of_a_hex_number", "=== main.a51\nMASK EQU 0F0h\n  ANL A,#MA<|>SK\n",
             "EQU MASK = 0F0h\ndefined in main.a51, line 1\n= 240 (00F0h)"},
        Case{"equ_text_naming_a_later_equ_is_not_read_again",
             "=== main.a51\nA1 EQU B1+1\nB1 EQU 5\n  MOV A,#A<|>1\n",
             "EQU A1 = B1+1\ndefined in main.a51, line 1"},  // B1 reaches the scanner as an unknown label
        Case{"equ_in_a_comment_stays_as_it_was", "=== main.a51\nSIZE EQU 8+2\n  NOP ; SI<|>ZE*2\n",
             "EQU SIZE = 8+2\ndefined in main.a51, line 1"}));

}  // namespace
}  // namespace tarnel::lsp
