// Semantic tokens: each case a fixture and its words as the tokens class
// them, written "word=type.modifier..." in order; then the protocol's
// encoding.
#include "lsp/semantic.h"

#include <gtest/gtest.h>

#include "lsp/fixture.h"

namespace tarnel::lsp {
namespace {

using testing::assemble_fixture;
using testing::Fixture;
using testing::parse_fixture;

// `fixture` holds the files, each under a `=== name` line; `expected` is compared whole with what
// shown() returns, so order and spacing count.
struct Case {
  const char* name;
  const char* fixture;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's bytes. It has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Writes each token as its own bytes, '=', its type and its modifiers, so that a wrong column
// shows up as a wrong word. With a `buffer` the bytes come from there, because tokens past the
// end-of-file byte have columns that the program's text does not reach.
std::string shown(const Program& program, const std::string& path, const std::vector<SemanticToken>& tokens,
                  std::string_view buffer = {}) {
  std::string out;
  const auto text = program.text(path);
  std::vector<std::string_view> lines;
  // `<=` lets a buffer that ends in a newline give its last, empty line, in step with the line
  // numbers of semantic_tokens. An empty buffer gives one empty line, which is not used.
  for (std::size_t start = 0; start <= buffer.size();) {
    const std::size_t end = std::min(buffer.find('\n', start), buffer.size());
    lines.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  for (const SemanticToken& t : tokens) {
    const std::string_view line =
        buffer.empty() ? text->line(t.line) : lines[static_cast<std::size_t>(t.line)];
    if (!out.empty()) out += ' ';
    out += line.substr(static_cast<std::size_t>(t.begin), static_cast<std::size_t>(t.end - t.begin));
    out += '=';
    out += kSemanticTypes[static_cast<std::size_t>(t.type)];
    // Modifiers come out from the lowest bit up, whatever order they were combined in: 19 (1 + 2 +
    // 16) reads `.declaration.readonly.value`.
    for (std::size_t bit = 0; bit < kSemanticModifiers.size(); ++bit)
      if (t.modifiers & (1u << bit)) {
        out += '.';
        out += kSemanticModifiers[bit];
      }
  }
  return out;
}

class SemanticTokens : public ::testing::TestWithParam<Case> {};

TEST_P(SemanticTokens, ClassTheWordsAsTheAssemblerReadsThem) {
  const Fixture fixture = parse_fixture(GetParam().fixture);
  const Program program = assemble_fixture(fixture);
  EXPECT_EQ(shown(program, fixture.main, semantic_tokens(program, fixture.main, 0, 1000)), GetParam().expected);
}

// The expected texts also pin what gets no token: commas, the colon after a label, and a name that
// is neither EQU name, reserved word nor label, such as `nowhere`. A block comment gives one token
// a line, and the one on its second line starts at column 0, which is why blanks follow the
// separator there.
INSTANTIATE_TEST_SUITE_P(
    Semantic, SemanticTokens,
    ::testing::Values(
        Case{"instruction_and_labels", "=== main.a51\nloop:   DJNZ R7,loop ; again\n        LJMP loop\n",
             "loop=function.declaration DJNZ=keyword R7=variable.defaultLibrary loop=function ; again=comment "
             "LJMP=keyword loop=function"},
        Case{"sfr_bit_and_immediate", "=== main.a51\n  MOV P1,#0FFh\n  SETB TR0\n  CLR ACC.7\n",
             "MOV=keyword P1=property.defaultLibrary #=operator 0FFh=number SETB=keyword TR0=enumMember.defaultLibrary "
             "CLR=keyword ACC=property.defaultLibrary .=operator 7=number"},
        Case{"indirect_registers_and_dptr", "=== main.a51\n  MOVC A,@A+DPTR\n  MOV @R0,A\n",
             "MOVC=keyword A=variable.defaultLibrary @=operator A=variable.defaultLibrary +=operator "
             "DPTR=variable.defaultLibrary MOV=keyword @=operator R0=variable.defaultLibrary A=variable.defaultLibrary"},
        Case{"local_labels", "=== main.a51\n_1:     DJNZ R7,_1b\n        SJMP _1f\n_1:     NOP\n",
             "_1=function.declaration.local DJNZ=keyword R7=variable.defaultLibrary _1b=function.local "
             "SJMP=keyword _1f=function.local _1=function.declaration.local NOP=keyword"},
        Case{"ds_labels_and_data", "=== main.a51\n  DATA 30h\nbuf:  DS 4\n  MOV buf,#1\n",
             "DATA=keyword 30h=number buf=variable.declaration DS=keyword 4=number MOV=keyword buf=variable "
             "#=operator 1=number"},
        Case{"equ_names_and_what_they_stand_for",
             "=== main.a51\nSIZE EQU 8+2\nCNT EQU R7\nLED EQU P1.0\nPORT EQU P2\n"
             "  MOV A,#SIZE\n  DJNZ CNT,$\n  SETB LED\n  MOV PORT,A\n",
             "SIZE=macro.declaration.readonly.value EQU=keyword 8=number +=operator 2=number "
             "CNT=macro.declaration.readonly.register EQU=keyword R7=variable.defaultLibrary "
             "LED=macro.declaration.readonly.bit EQU=keyword P1=property.defaultLibrary .=operator 0=number "
             "PORT=macro.declaration.readonly.sfr EQU=keyword P2=property.defaultLibrary "
             "MOV=keyword A=variable.defaultLibrary #=operator SIZE=macro.readonly.value "
             "DJNZ=keyword CNT=macro.readonly.register $=variable.readonly.defaultLibrary "
             "SETB=keyword LED=macro.readonly.bit MOV=keyword PORT=macro.readonly.sfr A=variable.defaultLibrary"},
        Case{"a_bit_of_the_bit_addressable_ram", "=== main.a51\nFLAG EQU 20h.0\n  SETB FLAG\n",
             "FLAG=macro.declaration.readonly.bit EQU=keyword 20h=number .=operator 0=number SETB=keyword "
             "FLAG=macro.readonly.bit"},
        Case{"strings_directives_and_operators",
             "=== main.a51\n.include \"part.inc\"\n  DB 'Hi',0\n  MOV A,#HB 1234h\n  MOV A,#1<<2\n=== part.inc\n",
             ".include=keyword \"part.inc\"=string DB=keyword 'Hi'=string 0=number MOV=keyword A=variable.defaultLibrary "
             "#=operator HB=operator 1234h=number MOV=keyword A=variable.defaultLibrary #=operator 1=number "
             "<<=operator 2=number"},
        Case{"block_comments_over_lines", "=== main.a51\n  NOP { a comment\n  that goes on } NOP\n",
             "NOP=keyword { a comment=comment   that goes on }=comment NOP=keyword"},
        Case{"an_unknown_name_is_no_label", "=== main.a51\n  LJMP nowhere\n", "LJMP=keyword"},
        Case{"end_and_the_lines_after_it", "=== main.a51\n  NOP\n  END\n  NOP\n",
             "NOP=keyword END=keyword NOP=keyword"}));

// Lines count from 0 and both ends are included, so 1 to 1 is the RET line alone.
TEST(SemanticTokensOf, ALineRangeGivesItsLinesAlone) {
  const Fixture fixture = parse_fixture("=== main.a51\n  NOP\n  RET\n  RETI\n");
  const Program program = assemble_fixture(fixture);
  EXPECT_EQ(shown(program, fixture.main, semantic_tokens(program, fixture.main, 1, 1)), "RET=keyword");
  // A range that starts past the last line is no error: the loop does not run and the result is
  // empty.
  EXPECT_EQ(shown(program, fixture.main, semantic_tokens(program, fixture.main, 5, 9)), "");
}

// The assembler's second line ends at column 5, so the byte itself and the rest of that line form
// one comment. The third line is a comment from column 0, its indent included, and the empty line
// after the last newline gives nothing.
TEST(SemanticTokensOf, TheBytesPastTheEndOfFileByteAreComments) {
  const std::string buffer = "  NOP\n  RET\x1a  MOV A,#1\n  NOP\n";
  Fixture fixture = parse_fixture("=== main.a51\n");
  // The text is replaced before the program is assembled, so the program and the `buffer` passed
  // below start from the same bytes.
  fixture.texts[fixture.main] = buffer;
  const Program program = assemble_fixture(fixture);
  EXPECT_EQ(shown(program, fixture.main, semantic_tokens(program, fixture.main, 0, 1000, buffer), buffer),
            "NOP=keyword RET=keyword \x1a  MOV A,#1=comment   NOP=comment");
}

// The second token is on the same line, so it sends 0 and 6 - 2 = 4; the third is two lines down,
// so it sends 2 and its own column 0. The fourth number of each five is the type's place in the
// legend (keyword 3, variable 1, function 0), and the fifth the modifier bits (default_library 4,
// declaration 1).
TEST(SemanticTokensOf, EncodeRelativeToTheTokenBefore) {
  const std::vector<SemanticToken> tokens = {{0, 2, 5, SemanticType::keyword, 0},
                                             {0, 6, 8, SemanticType::variable, default_library},
                                             {2, 0, 4, SemanticType::function, declaration}};
  // Columns are passed through unchanged, so starts and lengths stay in bytes and the expected
  // numbers follow from the tokens alone.
  const auto data = encode_semantic(tokens, [](int, int column) { return column; });
  EXPECT_EQ(data, (std::vector<std::uint32_t>{0, 2, 3, 3, 0, 0, 4, 2, 1, 4, 2, 0, 4, 0, 1}));
}

}  // namespace
}  // namespace tarnel::lsp
