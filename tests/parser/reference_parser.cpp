// The parse loop in its textbook form: push, act, shift or reduce; at a
// syntax error, report it once per line, cut the stacks back to a state that
// shifts error, and discard tokens until one fits.
#include "reference_parser.h"

#include "base/diagnostics.h"
#include "base/messages.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "parser/reduce.h"

namespace tarnel {

int ReferenceParser::parse() {
  using grammar::RuleAction;
  int yychar = -1;  // the lookahead, or -1 when none is held
  int yyerrflag = 0;
  int state = t_.start_state;
  std::int16_t yyval = 0;
  int top = -1;  // the stacks are empty
  bool push = true;
  for (;;) {
    if (push) {
      if (top + 1 >= Parser::kStackSize) {
        diag_.yyerror(msg::kStackOverflow);
        return 1;
      }
      ++top;
      yys_[top] = state;
      yyv_[top] = yyval;
    }
    push = true;

    int rule = t_.unread_reduction[state];
    if (rule == 0) {
      if (yychar < 0) {
        yychar = scanner_.yylex();
        if (yychar < 0) yychar = 0;
        ParseRecord::read(yychar);
      }
      const int column = yychar < TOKEN_LIMIT ? t_.column[yychar] : t_.action_stride - 1;
      const int act = t_.act(state, column);
      if (act > 0) {  // shift
        yyval = scanner_.yylval;
        if (yychar == LABEL) yyt_[top + 1].assign(scanner_.label_text());
        yychar = -1;
        if (yyerrflag > 0) --yyerrflag;
        state = act - 1;
        continue;
      }
      rule = -act;
    }

    if (rule > 0) {  // reduce: pop the right side, run the action, go to the goto
      const lr::Rule& r = a_.rules[rule];
      const int length = static_cast<int>(r.rhs.size());
      yyval = yyv_[top - length + 1];
      top -= length;
      if (r.action == RuleAction::kAction)
        yyval = actions_.reduce(rule, RuleArgs{yyv_ + top, yyt_ + top}, yyval);
      else if (r.action == RuleAction::kRecovery)
        yyerrflag = 0;
      ParseRecord::reduced(rule, yyval);
      state = t_.goto_state(yys_[top], r.lhs);
      if (state < 0) return 1;
      continue;
    }

    if (state == t_.accept_state && yychar == 0) return 0;
    if (yyerrflag == 0) diag_.yyerror(msg::kSyntaxError);
    if (yyerrflag < 3) {
      yyerrflag = 3;
      while (top >= 0 && t_.act(yys_[top], t_.error_column) <= 0) --top;
      if (top < 0) return 1;
      state = t_.act(yys_[top], t_.error_column) - 1;  // pushed with yyval as it stands
      continue;
    }
    if (yychar == 0) return 1;
    yychar = -1;  // discard the token and act in the same state again
    push = false;
  }
}

}  // namespace tarnel
