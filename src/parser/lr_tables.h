// Builds the LR(0) automaton of the grammar with SLR(1) look-aheads, and
// reports its conflicts; the build runs it to derive the parser's tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnel::lr {

struct Rule {
  int lhs;               // nonterminal index
  std::vector<int> rhs;  // symbol ids: terminals < 0? see Automaton::is_terminal
};

struct State {
  std::vector<std::pair<int, int>> shifts;  // terminal index -> target state
  std::vector<std::pair<int, int>> gotos;   // nonterminal index -> target state
  std::vector<int> reductions;              // rule numbers complete in this state
};

struct Automaton {
  // Terminals are numbered 0..terminal_tokens.size()-1 (index 0 is end of
  // input); nonterminals follow them in the symbol numbering.
  std::vector<int> terminal_tokens;  // terminal index -> token number
  std::vector<std::string> terminal_names;
  std::vector<std::string> nonterminal_names;
  std::vector<Rule> rules;  // rules[0] is the start rule
  std::vector<State> states;
  int start_state = 0;
  int accept_state = -1;  // reached from the start state by PROGRAM_51
  int end_state = -1;     // entered by shifting end of input; not a parser state
  std::vector<std::string> conflicts;

  int terminal_count() const { return static_cast<int>(terminal_tokens.size()); }
  bool is_terminal(int symbol) const { return symbol < terminal_count(); }
};

/// Reads the grammar's rule texts and builds its automaton; throws
/// std::runtime_error on a malformed rule.
Automaton build_automaton();

}  // namespace tarnel::lr
