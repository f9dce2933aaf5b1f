// The source language's grammar: terminal names with their token numbers and
// the 150 numbered rules, as text the table builder reads, each with what
// its reduction runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnel::grammar {

struct NamedToken {
  std::string_view name;
  int number;
};

// The named terminals (NUMBER .. EOL); single characters are written quoted.
extern const NamedToken kNamedTokens[];
extern const int kNamedTokenCount;

/// What a reduction by a rule runs besides replacing its right side on the
/// stacks by its left side.
enum class RuleAction : std::uint8_t {
  kNone,      // nothing: the left side's value is $1
  kAction,    // the rule's action, through Actions::reduce
  kRecovery,  // the parser's own: error recovery is over (yyerrflag = 0)
};

struct Rule {
  std::string_view text;  // "LHS : RHS..."
  RuleAction action;
};

// kRules[0] is the start rule; kRules[n] is rule n.
extern const Rule kRules[];
extern const int kRuleCount;  // 150, not counting the start rule

}  // namespace tarnel::grammar
