// Derives the parser's automaton from the rule texts: LR(0) item sets, gotos,
// and SLR(1) follow sets to prove that no state has a conflict; and from the
// automaton the tables a parser runs on.
#include "parser/lr_tables.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "lexer/tokens.h"
#include "parser/grammar.h"

namespace tarnel::lr {
namespace {

using ItemSet = std::vector<Item>;  // sorted

// Runs of spaces separate words and never yield an empty one. The words are views into text, so
// they are valid only as long as its characters are.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Good for a single run, because run() moves the automaton out. The phases depend on their order:
// states need the final symbol ids, and the conflict check needs the finished states.
class Builder {
 public:
  Automaton run() {
    collect_symbols();
    build_states();
    check_conflicts();
    return std::move(a_);
  }

 private:
  Automaton a_;
  std::map<std::string, int, std::less<>> terminal_index_;
  std::map<std::string, int, std::less<>> nonterminal_index_;

  // The index is read before the push, so it equals the position the name and token are about to
  // take. A name added again keeps its first index and token.
  int add_terminal(std::string name, int token) {
    auto [it, added] = terminal_index_.emplace(name, a_.terminal_count());
    if (added) {
      a_.terminal_tokens.push_back(token);
      a_.terminal_names.push_back(std::move(name));
    }
    return it->second;
  }

  // Terminals and quoted characters are tried before nonterminals. A nonterminal comes back
  // negative, index 0 as -1 and index 2 as -3, because a quoted character met later can still
  // raise the terminal count on which its final id rests.
  int symbol_of(std::string_view word) {
    if (auto it = terminal_index_.find(word); it != terminal_index_.end()) return it->second;
    // A quoted character needs no declaration: its first use makes it a terminal whose token
    // number is the character code, kept non-negative by the cast.
    if (word.size() == 3 && word.front() == '\'' && word.back() == '\'')
      return add_terminal(std::string(word), static_cast<unsigned char>(word[1]));
    if (auto it = nonterminal_index_.find(word); it != nonterminal_index_.end())
      return -1 - it->second;  // resolved to a symbol id later
    throw std::runtime_error("unknown symbol " + std::string(word));
  }

  void collect_symbols() {
    // Must stay the first terminal added, since build_states recognises end of input by index 0.
    add_terminal("$end", END_OF_INPUT);
    add_terminal("error", ERROR_TOKEN);
    for (int i = 0; i < grammar::kNamedTokenCount; ++i)
      add_terminal(std::string(grammar::kNamedTokens[i].name), grammar::kNamedTokens[i].number);
    // Every left side is numbered before any right side is read, so a rule may use a nonterminal
    // defined further down. The bound is inclusive because rule 0, the start rule, comes on top of
    // kRuleCount.
    for (int r = 0; r <= grammar::kRuleCount; ++r) {
      auto words = split_words(grammar::kRules[r].text);
      if (words.size() < 2 || words[1] != ":") throw std::runtime_error("malformed rule");
      if (nonterminal_index_.find(words[0]) == nonterminal_index_.end()) {
        nonterminal_index_.emplace(std::string(words[0]), static_cast<int>(a_.nonterminal_names.size()));
        a_.nonterminal_names.emplace_back(words[0]);
      }
    }
    // Right sides: nonterminals are encoded as -1-index until all terminals are known.
    for (int r = 0; r <= grammar::kRuleCount; ++r) {
      auto words = split_words(grammar::kRules[r].text);
      Rule rule{nonterminal_index_.find(words[0])->second, {}, grammar::kRules[r].action};
      for (size_t w = 2; w < words.size(); ++w) rule.rhs.push_back(symbol_of(words[w]));
      a_.rules.push_back(std::move(rule));
    }
    // No terminal is added after this point, so ids are final: with 40 terminals, -3 becomes 40 +
    // 2 = 42.
    const int nt_base = a_.terminal_count();
    for (auto& rule : a_.rules)
      for (int& s : rule.rhs)
        if (s < 0) s = nt_base + (-1 - s);
  }

  int nt_symbol(int nt) const { return a_.terminal_count() + nt; }

  // The vector doubles as the worklist: items appended during the loop are visited by it in turn.
  // seen admits each item once, which ends the loop on recursive rules.
  ItemSet closure(ItemSet set) const {
    std::set<Item> seen(set.begin(), set.end());
    for (size_t i = 0; i < set.size(); ++i) {
      const Rule& rule = a_.rules[set[i].rule];
      if (set[i].dot >= static_cast<int>(rule.rhs.size())) continue;
      int sym = rule.rhs[set[i].dot];
      if (a_.is_terminal(sym)) continue;
      for (int r = 0; r < static_cast<int>(a_.rules.size()); ++r)
        if (nt_symbol(a_.rules[r].lhs) == sym && seen.insert({r, 0}).second) set.push_back({r, 0});
    }
    // Sorting gives equal sets one form, so that they compare equal as map keys in build_states.
    std::sort(set.begin(), set.end());
    return set;
  }

  void build_states() {
    std::map<ItemSet, int> index;
    std::vector<ItemSet> sets;
    // Returns the state for a kernel, creating it if its closure is new. sets and a_.states grow
    // together, so one number indexes both.
    auto intern = [&](const ItemSet& kernel) {
      ItemSet set = closure(kernel);
      auto [it, added] = index.emplace(set, static_cast<int>(sets.size()));
      if (added) {
        sets.push_back(std::move(set));
        a_.states.emplace_back();
        a_.states.back().kernel = kernel;
      }
      return it->second;
    };
    a_.start_state = intern({{0, 0}});
    // States interned in the body extend sets, so the loop ends once no state leads to a new one.
    for (size_t s = 0; s < sets.size(); ++s) {
      // Symbols after the dot, in the order they first appear.
      std::vector<int> symbols;
      for (const Item& item : sets[s]) {
        const Rule& rule = a_.rules[item.rule];
        if (item.dot < static_cast<int>(rule.rhs.size())) {
          int sym = rule.rhs[item.dot];
          if (std::find(symbols.begin(), symbols.end(), sym) == symbols.end()) symbols.push_back(sym);
        } else {
          a_.states[s].reductions.push_back(item.rule);
        }
      }
      for (int sym : symbols) {
        ItemSet kernel;
        for (const Item& item : sets[s]) {
          const Rule& rule = a_.rules[item.rule];
          if (item.dot < static_cast<int>(rule.rhs.size()) && rule.rhs[item.dot] == sym)
            kernel.push_back({item.rule, item.dot + 1});
        }
        // intern may reallocate sets and a_.states, so the kernel is complete before the call and
        // a_.states[s] is looked up again after it.
        int target = intern(kernel);
        if (a_.is_terminal(sym))
          a_.states[s].shifts.emplace_back(sym, target);
        else
          a_.states[s].gotos.emplace_back(sym - a_.terminal_count(), target);
      }
    }
    // Rule 0 has to begin with a nonterminal: the start state's goto on it supplies accept_state,
    // which is used as an index just below.
    const int program = a_.rules[0].rhs[0];
    for (auto [nt, target] : a_.states[a_.start_state].gotos)
      if (nt_symbol(nt) == program) a_.accept_state = target;
    for (auto [t, target] : a_.states[a_.accept_state].shifts)
      if (t == 0) a_.end_state = target;
  }

  // SLR(1): a reduction by A -> w applies on FOLLOW(A).
  std::vector<std::set<int>> follow_sets() const {
    const int nts = static_cast<int>(a_.nonterminal_names.size());
    std::vector<std::set<int>> first(nts), follow(nts);
    std::vector<bool> nullable(nts, false);  // no rule is empty, but stay general
    // FIRST and nullable are repeated until a pass adds nothing. The sets only grow and terminals
    // are finite, so this ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& rule : a_.rules) {
        bool all_nullable = true;
        for (int sym : rule.rhs) {
          if (a_.is_terminal(sym)) {
            changed |= first[rule.lhs].insert(sym).second;
            all_nullable = false;
            break;
          }
          int nt = sym - a_.terminal_count();
          for (int t : first[nt]) changed |= first[rule.lhs].insert(t).second;
          if (!nullable[nt]) {
            all_nullable = false;
            break;
          }
        }
        if (all_nullable && !nullable[rule.lhs]) nullable[rule.lhs] = changed = true;
      }
    }
    // For A : B c, c joins FOLLOW(B); for A : B, all of FOLLOW(A) does, as nothing remains after
    // B.
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& rule : a_.rules) {
        for (size_t i = 0; i < rule.rhs.size(); ++i) {
          if (a_.is_terminal(rule.rhs[i])) continue;
          int nt = rule.rhs[i] - a_.terminal_count();
          bool rest_nullable = true;
          for (size_t j = i + 1; j < rule.rhs.size() && rest_nullable; ++j) {
            int sym = rule.rhs[j];
            if (a_.is_terminal(sym)) {
              changed |= follow[nt].insert(sym).second;
              rest_nullable = false;
            } else {
              for (int t : first[sym - a_.terminal_count()]) changed |= follow[nt].insert(t).second;
              rest_nullable = nullable[sym - a_.terminal_count()];
            }
          }
          if (rest_nullable)
            for (int t : follow[rule.lhs]) changed |= follow[nt].insert(t).second;
        }
      }
    }
    return follow;
  }

  // Conflicts are recorded as text, not thrown, and derive_tables does not read them.
  void check_conflicts() {
    auto follow = follow_sets();
    for (size_t s = 0; s < a_.states.size(); ++s) {
      std::map<int, int> claimed;  // terminal -> rule reducing on it
      for (int rule : a_.states[s].reductions) {
        if (rule == 0) continue;
        for (int t : follow[a_.rules[rule].lhs]) {
          // The first rule to claim a terminal keeps it; each later claim adds a reduce/reduce
          // entry.
          auto [it, added] = claimed.emplace(t, rule);
          if (!added)
            a_.conflicts.push_back("state " + std::to_string(s) + ": reduce/reduce on " + a_.terminal_names[t]);
        }
      }
      for (auto [t, target] : a_.states[s].shifts)
        if (claimed.count(t))
          a_.conflicts.push_back("state " + std::to_string(s) + ": shift/reduce on " + a_.terminal_names[t]);
    }
  }
};

void require(bool fact, const char* what) {
  if (!fact) throw std::runtime_error(what);
}

}  // namespace

std::string Automaton::rule_text(int rule, int dot) const {
  const Rule& r = rules[rule];
  std::string text = nonterminal_names[r.lhs] + " :";
  // Runs one step past the last symbol so that a dot at the end is printed: for A : B c, dot 1
  // gives "A : B . c" and dot 2 "A : B c .". The default -1 matches no position.
  for (int i = 0; i <= static_cast<int>(r.rhs.size()); ++i) {
    if (i == dot) text += " .";
    if (i < static_cast<int>(r.rhs.size())) text += " " + symbol_name(r.rhs[i]);
  }
  return text;
}

Automaton build_automaton() { return Builder().run(); }

ParseTables derive_tables(const Automaton& a) {
  const int terms = a.terminal_count();
  const int other_column = terms;
  ParseTables t;
  t.action_stride = terms + 1;
  t.goto_stride = static_cast<int>(a.nonterminal_names.size());
  // States after the dropped one move down: if end_state is 5, state 6 becomes 5. The -1 left at
  // the dropped state marks it to be skipped below.
  std::vector<int> renumber(a.states.size(), -1);
  for (size_t s = 0; s < a.states.size(); ++s) {
    if (static_cast<int>(s) == a.end_state) continue;
    renumber[s] = t.states++;
    t.automaton_state.push_back(static_cast<int>(s));
  }
  t.start_state = renumber[a.start_state];
  t.accept_state = renumber[a.accept_state];
  t.action.assign(t.states * t.action_stride, 0);
  t.unread_reduction.assign(t.states, 0);
  t.go.assign(t.states * t.goto_stride, -1);

  for (size_t s = 0; s < a.states.size(); ++s) {
    const int r = renumber[s];
    if (r < 0) continue;
    const auto& state = a.states[s];
    require(state.reductions.size() <= 1, "state with two reductions");
    const int rule = state.reductions.empty() ? 0 : state.reductions[0];
    int* row = &t.action[r * t.action_stride];
    bool shifts = false;
    for (auto [terminal, target] : state.shifts) {
      // The cell stays 0, which in the accepting state at end of input means acceptance.
      if (target == a.end_state) continue;
      // The added 1 keeps a shift to state 0 apart from an empty cell.
      row[terminal] = renumber[target] + 1;
      shifts = true;
    }
    if (shifts) {
      // With rule 7 the free cells, other_column included, become -7, so a wrong token may still
      // cause reductions before the error shows, but is never shifted. Without a reduction rule is
      // 0 and the cells stay 0.
      for (int c = 0; c <= other_column; ++c)
        if (row[c] == 0) row[c] = -rule;
    } else {
      // An accepting state whose only shift is end of input also arrives here, as that shift was
      // not counted, and is rejected.
      require(rule > 0, "state with neither shift nor reduction");
      t.unread_reduction[r] = rule;
    }
    for (auto [nt, target] : state.gotos) t.go[r * t.goto_stride + nt] = renumber[target];
  }
  // A reduction here would overwrite the 0 that stands for acceptance.
  require(a.states[a.accept_state].reductions.empty(), "the accepting state reduces");

  // Tokens the grammar does not name keep other_column. Each terminal's token number must be below
  // TOKEN_LIMIT, as it indexes the vector unchecked.
  t.column.assign(TOKEN_LIMIT, other_column);
  for (int c = 0; c < terms; ++c) {
    t.column[a.terminal_tokens[c]] = c;
    if (a.terminal_tokens[c] == ERROR_TOKEN) t.error_column = c;
  }
  // The parser relies on this: a reduction pops at least one entry before it pushes, so it cannot
  // overflow the stacks.
  for (const auto& rule : a.rules) require(!rule.rhs.empty(), "an empty rule");
  return t;
}

}  // namespace tarnel::lr
