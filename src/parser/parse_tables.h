// The parser's tables, derived from the grammar when the system is built.
#pragma once

#include <cstdint>

#include "lexer/tokens.h"

namespace tarnel::tables {

// Row lengths of kAction and kGoto, fixed here so that the parse loop indexes
// with constants; the table builder fails when the grammar outgrows them.
inline constexpr int kActionStride = 72;  // the terminals' columns, then one for every other token
inline constexpr int kGotoStride = 32;    // the nonterminals

extern const int kStateCount;
extern const int kTerminalCount;
extern const int kNonterminalCount;
extern const int kStartState;
extern const int kAcceptState;
extern const int kErrorColumn;
extern const int kOtherColumn;  // the column of the tokens that no rule uses

// Column of a token number in kAction.
extern const std::uint8_t kColumnOfToken[TOKEN_LIMIT];
// kAction[state * kActionStride + column], what a state with shifts does
// with a lookahead: target state + 1 (> 0) to shift it; -rule (< 0) to
// reduce, in a state that has a reduction, on every token it cannot shift;
// 0 for neither: a syntax error, or acceptance in the accepting state at the
// end of input.
extern const std::int16_t kAction[];
// The rule of a state without shifts, which reduces without reading a
// token; 0 for a state with shifts.
extern const std::uint8_t kReduceAtOnce[];
// The states that reduce at once by a rule without an action of two or
// more symbols: the entry of such a state would be popped unread, so a
// shift into it need not push one.
extern const bool kPopsUnread[];
// kGoto[state * kGotoStride + nonterminal]: the state after a reduction to
// that nonterminal uncovers `state`; -1 where the grammar has none.
extern const std::int16_t kGoto[];

// What the parser does to reduce by each rule: the right side's length (at
// least 1: no rule is empty), the left side, and the action to run.
enum RuleAction : std::uint8_t {
  kNoAction,     // $$ stays $1
  kRunAction,    // Actions::reduce
  kResetErrors,  // PROG_UNIT : error EOL sets yyerrflag to 0
};
struct RuleShape {
  std::uint8_t length;
  std::uint8_t lhs;
  RuleAction action;
};
extern const RuleShape kRuleShape[];

}  // namespace tarnel::tables
