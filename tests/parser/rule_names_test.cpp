// The rules' names that the generator writes, held to the grammar's rows:
// each name stands for the rule of its text, and the runs of rules that
// Actions::reduce hands to the instruction and the operand actions hold
// those rules and no other.
#include <gtest/gtest.h>

#include <string_view>

#include "parser/grammar.h"
#include "parser/rule_names.h"

namespace tarnel {
namespace {

using grammar::kRules;
using grammar::RuleAction;

// One row of the table below: the number behind a rule name, beside the rule's text as written by
// hand. The names are plain integers, so nothing but this pairing shows when a name comes to stand
// for another rule.
struct NamedRule {
  // The value of the rule:: constant, used both as the rule's expected place in the table, counted
  // from 1, and as an index into kRules.
  int number;
  // The whole rule as the grammar spells it, with single blanks between symbols and literal tokens
  // in quotes. It is compared character for character with kRules, so a change of spacing or
  // quoting there fails the test too.
  std::string_view text;
};

// clang-format off
constexpr NamedRule kNamedRules[] = {
    {rule::kProgram51_ProgUnit,            "PROGRAM_51 : PROG_UNIT"},
    {rule::kProgram51_Program51ProgUnit,   "PROGRAM_51 : PROGRAM_51 PROG_UNIT"},
    {rule::kProgram51_Program51End,        "PROGRAM_51 : PROGRAM_51 END"},
    {rule::kProgUnit_Directive,            "PROG_UNIT : DIRECTIVE"},
    {rule::kProgUnit_CommandLEol,          "PROG_UNIT : COMMAND_L EOL"},
    {rule::kProgUnit_Eol,                  "PROG_UNIT : EOL"},
    {rule::kProgUnit_ErrorEol,             "PROG_UNIT : error EOL"},
    {rule::kCommandL_Op51,                 "COMMAND_L : OP_51"},
    {rule::kCommandL_LabelColonOp51,       "COMMAND_L : LABEL ':' OP_51"},
    {rule::kCommandL_LabelColon,           "COMMAND_L : LABEL ':'"},
    {rule::kCommandL_DataExpr,             "COMMAND_L : DATA EXPR"},
    {rule::kCommandL_LabelColonDs,         "COMMAND_L : LABEL ':' DS"},
    {rule::kCommandL_LabelColonDsExpr,     "COMMAND_L : LABEL ':' DS EXPR"},
    {rule::kDirective_IncludeStringEol,    "DIRECTIVE : INCLUDE STRING EOL"},
    {rule::kOp51_B1,                       "OP_51 : B1"},
    {rule::kOp51_B1aA,                     "OP_51 : B1A A"},
    {rule::kOp51_IncdecA,                  "OP_51 : INCDEC A"},
    {rule::kOp51_IncdecDir,                "OP_51 : INCDEC DIR"},
    {rule::kOp51_IncdecAtR01,              "OP_51 : INCDEC '@' R01"},
    {rule::kOp51_IncdecR07,                "OP_51 : INCDEC R07"},
    {rule::kOp51_IncdecDptr,               "OP_51 : INCDEC DPTR"},
    {rule::kOp51_MdAb,                     "OP_51 : MD AB"},
    {rule::kOp51_AsAHashExpr,              "OP_51 : AS A ',' '#' EXPR"},
    {rule::kOp51_AsADir,                   "OP_51 : AS A ',' DIR"},
    {rule::kOp51_AsAAtR01,                 "OP_51 : AS A ',' '@' R01"},
    {rule::kOp51_AsAR07,                   "OP_51 : AS A ',' R07"},
    {rule::kOp51_JpbBitAddr83,             "OP_51 : JPB BIT ',' ADDR83"},
    {rule::kOp51_Jp8Addr82,                "OP_51 : JP8 ADDR82"},
    {rule::kOp51_Jp12Addr122,              "OP_51 : JP12 ADDR122"},
    {rule::kOp51_Jp16Expr,                 "OP_51 : JP16 EXPR"},
    {rule::kOp51_JmpExpr,                  "OP_51 : JMP EXPR"},
    {rule::kOp51_JmpAtAPlusDptr,           "OP_51 : JMP '@' A '+' DPTR"},
    {rule::kOp51_CjneAHashData8Addr83,     "OP_51 : CJNE A ',' '#' DATA8 ',' ADDR83"},
    {rule::kOp51_CjneADirAddr83,           "OP_51 : CJNE A ',' DIR ',' ADDR83"},
    {rule::kOp51_CjneAtR01HashData8Addr83, "OP_51 : CJNE '@' R01 ',' '#' DATA8 ',' ADDR83"},
    {rule::kOp51_CjneR07HashData8Addr83,   "OP_51 : CJNE R07 ',' '#' DATA8 ',' ADDR83"},
    {rule::kOp51_DjnzDirAddr83,            "OP_51 : DJNZ DIR ',' ADDR83"},
    {rule::kOp51_DjnzR07Addr82,            "OP_51 : DJNZ R07 ',' ADDR82"},
    {rule::kOp51_PpDir,                    "OP_51 : PP DIR"},
    {rule::kOp51_LfDirA,                   "OP_51 : LF DIR ',' A"},
    {rule::kOp51_LfDirHashData8,           "OP_51 : LF DIR ',' '#' DATA8"},
    {rule::kOp51_LfAHashData8,             "OP_51 : LF A ',' '#' DATA8"},
    {rule::kOp51_LfADir,                   "OP_51 : LF A ',' DIR"},
    {rule::kOp51_LfAAtR01,                 "OP_51 : LF A ',' '@' R01"},
    {rule::kOp51_LfAR07,                   "OP_51 : LF A ',' R07"},
    {rule::kOp51_LfCSlashBit,              "OP_51 : LF C ',' '/' BIT"},
    {rule::kOp51_LfCBit,                   "OP_51 : LF C ',' BIT"},
    {rule::kOp51_BopBit,                   "OP_51 : BOP BIT"},
    {rule::kOp51_BopC,                     "OP_51 : BOP C"},
    {rule::kOp51_BopA,                     "OP_51 : BOP A"},
    {rule::kOp51_XchADir,                  "OP_51 : XCH A ',' DIR"},
    {rule::kOp51_XchAAtR01,                "OP_51 : XCH A ',' '@' R01"},
    {rule::kOp51_XchAR07,                  "OP_51 : XCH A ',' R07"},
    {rule::kOp51_XchdAAtR01,               "OP_51 : XCHD A ',' '@' R01"},
    {rule::kOp51_MovDptrHashExpr,          "OP_51 : MOV DPTR ',' '#' EXPR"},
    {rule::kOp51_MovExprC,                 "OP_51 : MOV EXPR ',' C"},
    {rule::kOp51_MovExprDotExprC,          "OP_51 : MOV EXPR '.' EXPR ',' C"},
    {rule::kOp51_MovNrDotExprC,            "OP_51 : MOV NR '.' EXPR ',' C"},
    {rule::kOp51_MovNbC,                   "OP_51 : MOV NB ',' C"},
    {rule::kOp51_MovExprHashData8,         "OP_51 : MOV EXPR ',' '#' DATA8"},
    {rule::kOp51_MovExprDir,               "OP_51 : MOV EXPR ',' DIR"},
    {rule::kOp51_MovExprAtR01,             "OP_51 : MOV EXPR ',' '@' R01"},
    {rule::kOp51_MovExprR07,               "OP_51 : MOV EXPR ',' R07"},
    {rule::kOp51_MovExprA,                 "OP_51 : MOV EXPR ',' A"},
    {rule::kOp51_MovNrHashData8,           "OP_51 : MOV NR ',' '#' DATA8"},
    {rule::kOp51_MovNrDir,                 "OP_51 : MOV NR ',' DIR"},
    {rule::kOp51_MovNrAtR01,               "OP_51 : MOV NR ',' '@' R01"},
    {rule::kOp51_MovNrR07,                 "OP_51 : MOV NR ',' R07"},
    {rule::kOp51_MovNrA,                   "OP_51 : MOV NR ',' A"},
    {rule::kOp51_MovCBit,                  "OP_51 : MOV C ',' BIT"},
    {rule::kOp51_MovAHashData8,            "OP_51 : MOV A ',' '#' DATA8"},
    {rule::kOp51_MovAtR01HashData8,        "OP_51 : MOV '@' R01 ',' '#' DATA8"},
    {rule::kOp51_MovR07HashData8,          "OP_51 : MOV R07 ',' '#' DATA8"},
    {rule::kOp51_MovAtR01Dir,              "OP_51 : MOV '@' R01 ',' DIR"},
    {rule::kOp51_MovR07Dir,                "OP_51 : MOV R07 ',' DIR"},
    {rule::kOp51_MovADir,                  "OP_51 : MOV A ',' DIR"},
    {rule::kOp51_MovAAtR01,                "OP_51 : MOV A ',' '@' R01"},
    {rule::kOp51_MovAR07,                  "OP_51 : MOV A ',' R07"},
    {rule::kOp51_MovAtR01A,                "OP_51 : MOV '@' R01 ',' A"},
    {rule::kOp51_MovR07A,                  "OP_51 : MOV R07 ',' A"},
    {rule::kOp51_MovcAAtAPlusPc,           "OP_51 : MOVC A ',' '@' A '+' PC"},
    {rule::kOp51_MovcAAtAPlusDptr,         "OP_51 : MOVC A ',' '@' A '+' DPTR"},
    {rule::kOp51_MovxAAtDptr,              "OP_51 : MOVX A ',' '@' DPTR"},
    {rule::kOp51_MovxAAtR01,               "OP_51 : MOVX A ',' '@' R01"},
    {rule::kOp51_MovxAtDptrA,              "OP_51 : MOVX '@' DPTR ',' A"},
    {rule::kOp51_MovxAtR01A,               "OP_51 : MOVX '@' R01 ',' A"},
    {rule::kOp51_WidthExpr,                "OP_51 : WIDTH EXPR"},
    {rule::kOp51_OrgExpr,                  "OP_51 : ORG EXPR"},
    {rule::kOp51_DbExprdb1,                "OP_51 : DB EXPRDB1"},
    {rule::kOp51_DwExprdw1,                "OP_51 : DW EXPRDW1"},
    {rule::kR07_R01,                       "R07 : R01"},
    {rule::kR07_R27,                       "R07 : R27"},
    {rule::kDir_Expr,                      "DIR : EXPR"},
    {rule::kDir_Nr,                        "DIR : NR"},
    {rule::kData8_Expr,                    "DATA8 : EXPR"},
    {rule::kBit_Expr,                      "BIT : EXPR"},
    {rule::kBit_ExprDotExpr,               "BIT : EXPR '.' EXPR"},
    {rule::kBit_NrDotExpr,                 "BIT : NR '.' EXPR"},
    {rule::kBit_Nb,                        "BIT : NB"},
    {rule::kAddr122_Expr,                  "ADDR122 : EXPR"},
    {rule::kAddr82_Expr,                   "ADDR82 : EXPR"},
    {rule::kAddr83_Expr,                   "ADDR83 : EXPR"},
    {rule::kExpr_Expr1,                    "EXPR : EXPR1"},
    {rule::kExpr_HbExpr1,                  "EXPR : HB EXPR1"},
    {rule::kExpr_LbExpr1,                  "EXPR : LB EXPR1"},
    {rule::kExpr1_Expr2,                   "EXPR1 : EXPR2"},
    {rule::kExpr1_MinusExpr2,              "EXPR1 : '-' EXPR2"},
    {rule::kExpr1_TildeExpr2,              "EXPR1 : '~' EXPR2"},
    {rule::kExpr1_Expr1PlusExpr2,          "EXPR1 : EXPR1 '+' EXPR2"},
    {rule::kExpr1_Expr1MinusExpr2,         "EXPR1 : EXPR1 '-' EXPR2"},
    {rule::kExpr1_Expr1BarExpr2,           "EXPR1 : EXPR1 '|' EXPR2"},
    {rule::kExpr2_Expr3,                   "EXPR2 : EXPR3"},
    {rule::kExpr2_Expr2AmpExpr3,           "EXPR2 : EXPR2 '&' EXPR3"},
    {rule::kExpr2_Expr2CaretExpr3,         "EXPR2 : EXPR2 '^' EXPR3"},
    {rule::kExpr2_Expr2SlashExpr3,         "EXPR2 : EXPR2 '/' EXPR3"},
    {rule::kExpr2_Expr2PercentExpr3,       "EXPR2 : EXPR2 '%' EXPR3"},
    {rule::kExpr2_Expr2ShiftlExpr3,        "EXPR2 : EXPR2 SHIFTL EXPR3"},
    {rule::kExpr2_Expr2ShiftrExpr3,        "EXPR2 : EXPR2 SHIFTR EXPR3"},
    {rule::kExpr2_Expr2StarExpr3,          "EXPR2 : EXPR2 '*' EXPR3"},
    {rule::kExpr3_Number,                  "EXPR3 : NUMBER"},
    {rule::kExpr3_String,                  "EXPR3 : STRING"},
    {rule::kExpr3_Label,                   "EXPR3 : LABEL"},
    {rule::kExpr3_Dollar,                  "EXPR3 : '$'"},
    {rule::kExpr3_LParenExprRParen,        "EXPR3 : '(' EXPR ')'"},
    {rule::kExprdb1_Exprdb1Exprdb2,        "EXPRDB1 : EXPRDB1 ',' EXPRDB2"},
    {rule::kExprdb1_Exprdb1String,         "EXPRDB1 : EXPRDB1 ',' STRING"},
    {rule::kExprdb1_Exprdb2,               "EXPRDB1 : EXPRDB2"},
    {rule::kExprdb1_String,                "EXPRDB1 : STRING"},
    {rule::kExprdb2_Exprdb3,               "EXPRDB2 : EXPRDB3"},
    {rule::kExprdb2_MinusExprdb3,          "EXPRDB2 : '-' EXPRDB3"},
    {rule::kExprdb2_Exprdb2PlusExprdb3,    "EXPRDB2 : EXPRDB2 '+' EXPRDB3"},
    {rule::kExprdb2_Exprdb2MinusExprdb3,   "EXPRDB2 : EXPRDB2 '-' EXPRDB3"},
    {rule::kExprdb2_Exprdb2BarExprdb3,     "EXPRDB2 : EXPRDB2 '|' EXPRDB3"},
    {rule::kExprdb3_Exprdb4,               "EXPRDB3 : EXPRDB4"},
    {rule::kExprdb3_Exprdb3AmpExprdb4,     "EXPRDB3 : EXPRDB3 '&' EXPRDB4"},
    {rule::kExprdb4_Number,                "EXPRDB4 : NUMBER"},
    {rule::kExprdb4_Label,                 "EXPRDB4 : LABEL"},
    {rule::kExprdw1_Exprdw1Exprdw2,        "EXPRDW1 : EXPRDW1 ',' EXPRDW2"},
    {rule::kExprdw1_Exprdw1String,         "EXPRDW1 : EXPRDW1 ',' STRING"},
    {rule::kExprdw1_Exprdw2,               "EXPRDW1 : EXPRDW2"},
    {rule::kExprdw1_String,                "EXPRDW1 : STRING"},
    {rule::kExprdw2_Exprdw3,               "EXPRDW2 : EXPRDW3"},
    {rule::kExprdw2_MinusExprdw3,          "EXPRDW2 : '-' EXPRDW3"},
    {rule::kExprdw2_Exprdw2PlusExprdw3,    "EXPRDW2 : EXPRDW2 '+' EXPRDW3"},
    {rule::kExprdw2_Exprdw2MinusExprdw3,   "EXPRDW2 : EXPRDW2 '-' EXPRDW3"},
    {rule::kExprdw2_Exprdw2BarExprdw3,     "EXPRDW2 : EXPRDW2 '|' EXPRDW3"},
    {rule::kExprdw3_Exprdw4,               "EXPRDW3 : EXPRDW4"},
    {rule::kExprdw3_Exprdw3AmpExprdw4,     "EXPRDW3 : EXPRDW3 '&' EXPRDW4"},
    {rule::kExprdw4_Number,                "EXPRDW4 : NUMBER"},
    {rule::kExprdw4_Label,                 "EXPRDW4 : LABEL"},
};
// clang-format on

TEST(RuleNames, EachNameIsTheRuleOfItsText) {
  // An assertion that stops the test, since the loop below reads one row for each rule number up
  // to kRuleCount and would run past the table if it were shorter. It also catches a rule added to
  // the grammar without a row here; the table has 150 rows.
  ASSERT_EQ(static_cast<int>(std::size(kNamedRules)), grammar::kRuleCount);
  // Rules count from 1. Entry 0 of kRules is left out, because no row here names it.
  for (int n = 1; n <= grammar::kRuleCount; ++n) {
    // The table counts from 0 and the rules from 1, so rule 15, "OP_51 : B1", is row 14.
    const NamedRule& named = kNamedRules[n - 1];
    // The rows must stand in the order of the rule numbers. With the size check above, this proves
    // that the names cover 1 to kRuleCount with no gap and no number used twice.
    EXPECT_EQ(named.number, n) << named.text;
    // The lookup goes through the name's own number, not through n, so it tests what code using
    // the name would get. If kDir_Expr and kDir_Nr traded values, 93 and 94, both rows would fail
    // here as well as in the order check.
    EXPECT_EQ(kRules[named.number].text, named.text);
  }
}

// The nonterminal a rule reduces to, cut from the rule's text: "BIT : EXPR '.' EXPR" gives "BIT".
// The rule must be a valid index into kRules, as nothing is checked here.
std::string_view left_side(int rule) {
  const std::string_view text = kRules[rule].text;
  // The first blank is the one before the colon, so the cut leaves the bare name without a
  // trailing blank. The result is a view into the rule's text, not a copy.
  return text.substr(0, text.find(' '));
}

// Tells whether a left side belongs to the operand rules, which gives the test a notion of the
// operand run that doesn't depend on rule numbers. A new operand nonterminal has to be added to
// this list, or its rules with an action will fail the test when they lie inside the run.
bool is_operand_side(std::string_view lhs) {
  // Whole names are compared, not prefixes. EXPRDB1 and EXPRDW1 therefore don't pass as EXPR or
  // EXPR1, which matters because the rules of DB and DW lists start at 125, right after the
  // operand run.
  for (std::string_view side : {"R07", "DIR", "DATA8", "BIT", "ADDR122", "ADDR82", "ADDR83", "EXPR", "EXPR1",
                                "EXPR2", "EXPR3"})
    if (lhs == side) return true;
  return false;
}

// ORG is an OP_51 rule whose action is a statement's; WIDTH, DB and DW have none.
bool is_instruction(int rule) {
  // The action test drops WIDTH, DB and DW, and ORG has to be named since it passes both other
  // tests. What remains should be rules 15 to 86; those four statements are rules 87 to 90,
  // between the instruction run and the operand run.
  return left_side(rule) == "OP_51" && kRules[rule].action == RuleAction::kAction && rule != rule::kOp51_OrgExpr;
}

// Each run is given by its first and last name alone, so it is right only while the grammar keeps
// its rules together. This test works out membership a second way, from the rule's text and
// action, and compares the two for each rule that has an action. A rule moved, or put in at the
// edge of a run, shows up as a mismatch.
TEST(RuleNames, TheInstructionAndOperandRunsHoldTheirRulesAndNoOther) {
  // The whole grammar is walked, not just the two runs, so that a rule of the right kind lying
  // outside its run is found too.
  for (int n = 1; n <= grammar::kRuleCount; ++n) {
    // Both ends belong to the run: kOp51_B1 is rule 15 and kOp51_MovxAtR01A is rule 86. An
    // instruction rule added after the MOVX rules needs a new upper end here.
    const bool in_instructions = n >= rule::kOp51_B1 && n <= rule::kOp51_MovxAtR01A;
    // From rule 91, "R07 : R01", to rule 124, "EXPR3 : '(' EXPR ')'", both included. The two runs
    // don't overlap, so no rule can be in both.
    const bool in_operands = n >= rule::kR07_R01 && n <= rule::kExpr3_LParenExprRParen;
    // Rules of another action kind are passed over wherever they stand, so one of them inside a
    // run is no failure. Without this line an operand rule lacking kAction would still be compared
    // by its left side alone.
    if (kRules[n].action != RuleAction::kAction) continue;
    // Equality of the two flags checks both directions at once: a stranger inside the run and an
    // instruction outside it each fail. ORG, rule 88, gives false on both sides.
    EXPECT_EQ(in_instructions, is_instruction(n)) << kRules[n].text;
    // The same check for operands, by left side only, since rules without kAction were skipped
    // above. Rule 125, "EXPRDB1 : EXPRDB1 ',' EXPRDB2", gives false on both sides: it is past the
    // run's end and its left side isn't in the list.
    EXPECT_EQ(in_operands, is_operand_side(left_side(n))) << kRules[n].text;
  }
}

}  // namespace
}  // namespace tarnel
