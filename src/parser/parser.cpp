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

int shift_target(int state, int token) {
  if (token < 0 || token >= TOKEN_LIMIT) return -1;
  int column = kColumnOfToken[token];
  if (column < 0) return -1;
  return kShift[state * kTerminalCount + column] - 1;
}

}  // namespace

int Parser::yyparse() {
  int top = -1;  // index of the top entry of yys and yyv
  int state = kStartState;
  yychar = -1;
  yyerrflag = 0;
  yyval = 0;
  bool pushed_label = false;

  for (;;) {
    // Push the current state with its value.
    if (top + 1 >= kStackSize) {
      diag_.yyerror("yacc stack overflow");
      return 1;
    }
    ++top;
    yys[top] = static_cast<std::int16_t>(state);
    yyv[top] = yyval;
    if (pushed_label) yyt[top] = scanner_.label_text();

    for (;;) {  // act in the current state
      pushed_label = false;
      int rule = kReduce[state];
      if (kHasShift[state]) {
        if (yychar < 0) {
          yychar = scanner_.yylex();
          if (yychar < 0) yychar = 0;
        }
        int target = shift_target(state, yychar);
        if (target >= 0) {
          yyval = scanner_.yylval;
          pushed_label = yychar == LABEL;
          yychar = -1;
          if (yyerrflag > 0) --yyerrflag;
          state = target;
          break;
        }
        if (rule < 0) {
          if (state == kAcceptState && yychar == 0) return 0;
          // A syntax error: cut the stacks back to a state that shifts error.
          if (yyerrflag == 0) diag_.yyerror("syntax error");
          if (yyerrflag < 3) {
            yyerrflag = 3;
            while (top >= 0 && kShift[yys[top] * kTerminalCount + kErrorColumn] == 0) --top;
            if (top < 0) return 1;
            state = kShift[yys[top] * kTerminalCount + kErrorColumn] - 1;
            break;
          }
          if (yychar == 0) return 1;
          yychar = -1;  // discard the token and act in the same state again
          continue;
        }
      }
      // Reduce.
      const int n = kRuleLength[rule];
      yyval = n > 0 ? yyv[top - n + 1] : 0;
      RuleArgs args{yyv + top - n, yyt + top - n};
      top -= n;
      state = kGoto[yys[top] * kNonterminalCount + kRuleLhs[rule]];
      if (rule == 7) {
        yyerrflag = 0;
      } else {
        actions_.reduce(rule, args, yyval);
      }
      break;
    }
  }
}

}  // namespace tarnel
