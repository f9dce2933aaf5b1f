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

int column_of(int token) { return token < TOKEN_LIMIT ? kColumnOfToken[token] : kOtherColumn; }

int action(std::ptrdiff_t state, std::ptrdiff_t column) { return kAction[state * kActionStride + column]; }

}  // namespace

// The stacks' entries are pushed in three places: on a shift, on the shift
// of error in recovery, and after a reduction. Only the first two can
// overflow: a reduction pops at least one entry (no rule is empty) before
// it pushes one. yyval, the value of each push, is always the value of the
// top entry, so the loop keeps no copy of it.
int Parser::yyparse() {
  // Nothing carries over from the last call. The table and stack indexes
  // are pointer-sized, so that the loop never widens one.
  int yychar = -1;             // the lookahead token, or -1 when none is held
  std::ptrdiff_t column = 0;   // the kAction column of yychar while one is held
  int yyerrflag = 0;
  std::ptrdiff_t state = kStartState;
  std::ptrdiff_t top = 0;      // index of the top entry of yys and yyv
  yys[0] = static_cast<std::int16_t>(state);
  yyv[0] = 0;

  for (;;) {  // act in the current state, the one on top of the stack
    std::ptrdiff_t rule = kReduceAtOnce[state];
    if (rule == 0) {  // a state with shifts: it needs a lookahead
      if (yychar < 0) {
        yychar = scanner_.yylex();
        if (static_cast<unsigned>(yychar) < TOKEN_LIMIT) {  // the common case, in one test
          column = kColumnOfToken[yychar];
        } else {
          if (yychar < 0) yychar = 0;  // a negative result counts as end of input
          column = column_of(yychar);
        }
      }
      const int act = action(state, column);
      if (act > 0) {  // shift
        if (top + 1 >= kStackSize) return overflow();
        state = act - 1;
        if (yyerrflag > 0) --yyerrflag;
        ++top;
        if (kPopsUnread[state]) {  // the reduction at once, without the push it would undo
          yychar = -1;
          const RuleShape shape = kRuleShape[kReduceAtOnce[state]];
          top -= shape.length;
          state = kGoto[yys[top] * kGotoStride + shape.lhs];
          ++top;  // the entry of $1, holding $$
          yys[top] = static_cast<std::int16_t>(state);
          continue;
        }
        yys[top] = static_cast<std::int16_t>(state);
        yyv[top] = scanner_.yylval;
        if (yychar == LABEL) keep_label_name(static_cast<int>(top));
        yychar = -1;
        continue;
      }
      if (act == 0) {  // neither a shift nor a reduction
        if (state == kAcceptState && yychar == 0) return 0;
        // A syntax error: cut the stacks back to a state that shifts error.
        if (yyerrflag == 0) diag_.yyerror("syntax error");
        if (yyerrflag < 3) {
          yyerrflag = 3;
          const std::int16_t yyval = yyv[top];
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
    // Reduce: the entry of $1 becomes the left side's, its value $$ = $1
    // unless the rule's action, run before the push, changes it.
    const RuleShape shape = kRuleShape[rule];
    top -= shape.length;
    state = kGoto[yys[top] * kGotoStride + shape.lhs];
    ++top;
    if (shape.action == kRunAction) {
      yyv[top] = actions_.reduce(static_cast<int>(rule), RuleArgs{yyv + top - 1, yyt + top - 1}, yyv[top]);
    } else if (shape.action == kResetErrors) {
      yyerrflag = 0;
    }
    yys[top] = static_cast<std::int16_t>(state);
  }
}

int Parser::overflow() {
  diag_.yyerror("yacc stack overflow");
  return 1;
}

void Parser::keep_label_name(int entry) { yyt[entry] = scanner_.label_text(); }

}  // namespace tarnel
