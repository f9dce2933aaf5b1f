// The parser's tables, derived from the grammar when the system is built.
#pragma once

#include <cstdint>

#include "lexer/tokens.h"

namespace tarnel::tables {

extern const int kStateCount;
extern const int kTerminalCount;
extern const int kNonterminalCount;
extern const int kStartState;
extern const int kAcceptState;
extern const int kErrorColumn;

// Column of a token number in kShift, or -1 for a token that no rule uses.
extern const std::int8_t kColumnOfToken[TOKEN_LIMIT];
// kShift[state * kTerminalCount + column]: target state + 1, or 0 for no shift.
extern const std::int16_t kShift[];
// kGoto[state * kNonterminalCount + nonterminal]: target state, or -1.
extern const std::int16_t kGoto[];
// The single rule a state reduces by, or -1.
extern const std::int16_t kReduce[];
extern const bool kHasShift[];
extern const std::uint8_t kRuleLength[];
extern const std::uint8_t kRuleLhs[];

}  // namespace tarnel::tables
