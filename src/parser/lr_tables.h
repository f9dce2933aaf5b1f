// Builds the LR(0) automaton of the grammar with SLR(1) look-aheads, and
// reports its conflicts; the build runs it to derive the parser's tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "parser/grammar.h"

namespace tarnel::lr {

struct Rule {
  int lhs;               // nonterminal index
  std::vector<int> rhs;  // symbol ids: terminals < 0? see Automaton::is_terminal
  grammar::RuleAction action;
};

/// A rule with a dot before right-side symbol `dot` (after the last when
/// dot is the rule's length).
struct Item {
  int rule;
  int dot;
  bool operator<(const Item& o) const { return rule != o.rule ? rule < o.rule : dot < o.dot; }
  bool operator==(const Item& o) const { return rule == o.rule && dot == o.dot; }
};

struct State {
  std::vector<Item> kernel;                 // the items the state was made of, before their closure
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
  const std::string& symbol_name(int symbol) const {
    return is_terminal(symbol) ? terminal_names[symbol] : nonterminal_names[symbol - terminal_count()];
  }
  /// "LHS : RHS...", as the grammar writes the rule; with a dot placed, the
  /// item "LHS : A . B".
  std::string rule_text(int rule, int dot = -1) const;
};

/// Reads the grammar's rule texts and builds its automaton; throws
/// std::runtime_error on a malformed rule.
Automaton build_automaton();

/// The automaton as tables that a parser runs on, its states renumbered
/// without the one entered by shifting end of input: the accepting state
/// accepts instead.
struct ParseTables {
  int states = 0;
  int start_state = 0;
  int accept_state = 0;
  int error_column = -1;
  int action_stride = 0;    // the terminals' columns, then one for every other token
  int goto_stride = 0;      // the nonterminals
  std::vector<int> column;  // by token number below TOKEN_LIMIT
  // action[state * action_stride + column], what a state with shifts does
  // with a lookahead: target state + 1 (> 0) to shift it; -rule (< 0) to
  // reduce, in a state that has a reduction, on every token it cannot
  // shift; 0 for neither: a syntax error, or acceptance in the accepting
  // state at the end of input.
  std::vector<int> action;
  std::vector<int> unread_reduction;  // by state: the rule a state without shifts reduces by, else 0
  std::vector<int> go;                // go[state * goto_stride + nonterminal], -1 where none
  std::vector<int> automaton_state;   // by state: its number in the automaton

  int act(int state, int column) const { return action[state * action_stride + column]; }
  int goto_state(int state, int nonterminal) const { return go[state * goto_stride + nonterminal]; }
};

/// Derives the tables of `a`; throws std::runtime_error where the automaton
/// has a shape that they cannot hold (two reductions in one state, a state
/// that neither shifts nor reduces, an empty rule).
ParseTables derive_tables(const Automaton& a);

}  // namespace tarnel::lr
