// The parser's helpers. The parse loop itself, Parser::parse, is written out
// state by state from the grammar when the system is built (tarnel_lrgen,
// into generated/parse_loop.h; yyparse is its one unobserved instance):
// a state without shifts reduces without reading a token; a state with
// shifts and a reduction reduces on every token it cannot shift.
//
// The stacks' entries are pushed in three places: on a shift, on the shift
// of error in recovery, and after a reduction. Only the first two can
// overflow: a reduction pops at least one entry (no rule is empty) before
// it pushes one. yyval, the value of each push, is always the value of the
// top entry, so the loop keeps no copy of it.
#include "parser/parser.h"

#include "base/diagnostics.h"
#include "base/messages.h"
#include "lexer/scanner.h"

namespace tarnel {

int Parser::overflow() {
  diag_.yyerror(msg::kStackOverflow);
  return 1;
}

void Parser::keep_label_name(int entry) { yyt[entry].assign(scanner_.label_text()); }

}  // namespace tarnel
