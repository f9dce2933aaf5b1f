// The parse loop: a state without shifts reduces without reading a token; a
// state with shifts and a reduction reduces on every token it cannot shift.
#include "parser/parser.h"

#include "driver/diagnostics.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "parser/actions.h"
#include "parser/parse_tables.h"

namespace tarnel {
namespace {

using namespace tables;

constexpr int kErrorRule = 7;  // PROG_UNIT : error EOL

int column_of(int token) { return token < TOKEN_LIMIT ? kColumnOfToken[token] : kOtherColumn; }

int action(int state, int column) { return kAction[state * kActionStride + column]; }

}  // namespace

// The stacks' entries are pushed in three places: on a shift, on the shift
// of error in recovery, and after a reduction. Only the first two can
// overflow: a reduction pops at least one entry (no rule is empty) before
// it pushes one.
int Parser::yyparse() {
  // Nothing carries over from the last call.
  int yychar = -1;  // the lookahead token, or -1 when none is held
  int column = 0;   // the kAction column of yychar while one is held
  int yyerrflag = 0;
  std::int16_t yyval = 0;
  int state = kStartState;
  int top = 0;  // index of the top entry of yys and yyv
  yys[0] = static_cast<std::int16_t>(state);
  yyv[0] = yyval;

  for (;;) {  // act in the current state, the one on top of the stack
    int rule = kReduceAtOnce[state];
    if (rule == 0) {  // a state with shifts: it needs a lookahead
      if (yychar < 0) {
        yychar = scanner_.yylex();
        if (yychar < 0) yychar = 0;
        column = column_of(yychar);
      }
      const int act = action(state, column);
      if (act > 0) {  // shift
        if (top + 1 >= kStackSize) return overflow();
        yyval = scanner_.yylval;
        state = act - 1;
        ++top;
        yys[top] = static_cast<std::int16_t>(state);
        yyv[top] = yyval;
        if (yychar == LABEL) keep_label_name(top);
        yychar = -1;
        if (yyerrflag > 0) --yyerrflag;
        continue;
      }
      if (act == 0) {  // neither a shift nor a reduction
        if (state == kAcceptState && yychar == 0) return 0;
        // A syntax error: cut the stacks back to a state that shifts error.
        if (yyerrflag == 0) diag_.yyerror("syntax error");
        if (yyerrflag < 3) {
          yyerrflag = 3;
          while (top >= 0 && action(yys[top], kErrorColumn) <= 0) --top;
          if (top < 0) return 1;
          if (top + 1 >= kStackSize) return overflow();
          state = action(yys[top], kErrorColumn) - 1;
          ++top;
          yys[top] = static_cast<std::int16_t>(state);
          yyv[top] = yyval;
          continue;
        }
        if (yychar == 0) return 1;
        yychar = -1;  // discard the token and act in the same state again
        continue;
      }
      rule = -act;
    }
    // Reduce: $$ starts as $1; the rule's action runs before the push.
    const RuleShape shape = kRuleShape[rule];
    yyval = yyv[top - shape.length + 1];
    top -= shape.length;
    state = kGoto[yys[top] * kGotoStride + shape.lhs];
    if (Actions::has_action(rule)) {
      yyval = actions_.reduce(rule, RuleArgs{yyv + top, yyt + top}, yyval);
    } else if (rule == kErrorRule) {
      yyerrflag = 0;
    }
    ++top;
    yys[top] = static_cast<std::int16_t>(state);
    yyv[top] = yyval;
  }
}

int Parser::overflow() {
  diag_.yyerror("yacc stack overflow");
  return 1;
}

void Parser::keep_label_name(int entry) { yyt[entry] = scanner_.label_text(); }

}  // namespace tarnel
