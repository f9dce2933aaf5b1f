// The source language's grammar: terminal names with their token numbers and
// the 150 numbered rules, as text the table builder reads.
#pragma once

#include <string_view>

namespace tarnel::grammar {

struct NamedToken {
  std::string_view name;
  int number;
};

// The named terminals (NUMBER .. EOL); single characters are written quoted.
extern const NamedToken kNamedTokens[];
extern const int kNamedTokenCount;

// kRules[0] is the start rule; kRules[n] is rule n, written "LHS : RHS...".
extern const std::string_view kRules[];
extern const int kRuleCount;  // 150, not counting the start rule

}  // namespace tarnel::grammar
