// Build tool: derives the parse tables from the grammar and writes them,
// and the parse loop that runs on them, as C++ source files. Fails the
// build on any conflict.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lexer/tokens.h"
#include "parser/actions.h"
#include "parser/lr_tables.h"

using tarnel::lr::Automaton;

namespace {

constexpr int kErrorRule = 7;  // PROG_UNIT : error EOL; its action is the parser's own

template <typename Fn>
void write_array(std::ostream& out, const char* decl, int count, Fn value) {
  out << decl << " = {";
  for (int i = 0; i < count; ++i) out << (i % 16 == 0 ? "\n    " : " ") << value(i) << ",";
  out << "\n};\n";
}

void require(bool fact, const char* what) {
  if (!fact) throw std::runtime_error(what);
}

// The parse tables the generated loop is written from, with the states
// renumbered without the one entered by shifting end of input: the
// accepting state accepts instead.
struct RuntimeTables {
  int states = 0;
  int start_state = 0;
  int accept_state = 0;
  int error_column = -1;
  int action_stride = 0;    // the terminals' columns, then one for every other token
  int goto_stride = 0;      // the nonterminals
  std::vector<int> column;  // by token number
  // action[state * action_stride + column], what a state with shifts does
  // with a lookahead: target state + 1 (> 0) to shift it; -rule (< 0) to
  // reduce, in a state that has a reduction, on every token it cannot
  // shift; 0 for neither: a syntax error, or acceptance in the accepting
  // state at the end of input.
  std::vector<int> action;
  std::vector<int> at_once;  // by state: the rule of a state without shifts, else 0
  std::vector<int> go;       // go[state * goto_stride + nonterminal], -1 where none
};

// A state without shifts that reduces by a rule of one right-side symbol
// and no action is a state passed through: entered from `from` by a shift
// or a goto, it reads no token, pops only its own entry (holding $1, which
// becomes $$) and goes to goto(from, rule's left side) at the same depth.
// Where such a passage leads, with the passages after it, depends on
// `from` and the target only; no other entry of the stacks differs.
int passed_to(const Automaton& a, const RuntimeTables& t, int from, int target) {
  for (int step = 0;; ++step) {
    require(step <= t.states, "a cycle of unit rules");
    const int rule = t.at_once[target];
    if (rule == 0 || rule == kErrorRule || a.rules[rule].rhs.size() != 1 || tarnel::Actions::has_action(rule))
      return target;
    target = t.go[from * t.goto_stride + a.rules[rule].lhs];
  }
}

// Shifts and gotos into a state passed through go where it leads instead,
// so that the parse loop neither pushes nor reduces for it; those states
// stay in the tables, unreached.
void skip_passing_states(const Automaton& a, RuntimeTables& t) {
  const RuntimeTables before = t;
  for (int s = 0; s < t.states; ++s) {
    for (int c = 0; c < t.action_stride; ++c) {
      int& act = t.action[s * t.action_stride + c];
      if (act > 0) act = passed_to(a, before, s, act - 1) + 1;
    }
    for (int nt = 0; nt < t.goto_stride; ++nt) {
      int& target = t.go[s * t.goto_stride + nt];
      if (target >= 0) target = passed_to(a, before, s, target);
    }
  }
}

RuntimeTables derive(const Automaton& a) {
  const int terms = a.terminal_count();
  const int other_column = terms;
  RuntimeTables t;
  t.action_stride = terms + 1;
  t.goto_stride = static_cast<int>(a.nonterminal_names.size());
  std::vector<int> renumber(a.states.size(), -1);
  for (size_t s = 0; s < a.states.size(); ++s)
    if (static_cast<int>(s) != a.end_state) renumber[s] = t.states++;
  t.start_state = renumber[a.start_state];
  t.accept_state = renumber[a.accept_state];
  t.action.assign(t.states * t.action_stride, 0);
  t.at_once.assign(t.states, 0);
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
      if (target == a.end_state) continue;
      row[terminal] = renumber[target] + 1;
      shifts = true;
    }
    if (shifts) {
      for (int c = 0; c <= other_column; ++c)
        if (row[c] == 0) row[c] = -rule;
    } else {
      require(rule > 0, "state with neither shift nor reduction");
      t.at_once[r] = rule;
    }
    for (auto [nt, target] : state.gotos) t.go[r * t.goto_stride + nt] = renumber[target];
  }
  require(a.states[a.accept_state].reductions.empty(), "the accepting state reduces");

  t.column.assign(tarnel::TOKEN_LIMIT, other_column);
  for (int c = 0; c < terms; ++c) {
    t.column[a.terminal_tokens[c]] = c;
    if (a.terminal_tokens[c] == tarnel::ERROR_TOKEN) t.error_column = c;
  }
  for (const auto& rule : a.rules) require(!rule.rhs.empty(), "an empty rule");
  skip_passing_states(a, t);
  return t;
}

// What the parser holds besides its loop: the facts that the tests compare
// with the builder, and the error shifts that recovery looks up by state.
std::string generate(const Automaton& a, const RuntimeTables& t) {
  std::ostringstream out;
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n"
      << "#include \"parser/parse_tables.h\"\n\nnamespace tarnel::tables {\n\n"
      << "const int kStateCount = " << t.states << ";\n"
      << "const int kTerminalCount = " << a.terminal_count() << ";\n\n";
  write_array(out, "const std::int16_t kErrorShift[]", t.states, [&](int s) {
    const int act = t.action[s * t.action_stride + t.error_column];
    return act > 0 ? act : 0;
  });
  out << "\n}  // namespace tarnel::tables\n";
  return out.str();
}

// The parse loop written out state by state: each state is a label whose
// code reads the lookahead if it needs one and shifts or reduces as the
// tables say, so that a shift goes straight to its target's code. A
// reduction pops the right side but the entry of $1, runs the action and
// goes through the gotos of its left side, a switch on the uncovered state.
// What it does, step for step, is what a table-driven LR loop over these
// tables does, stack checks and error counting included; the recovery
// stays generic, through kErrorShift.
std::string generate_code(const Automaton& a, const RuntimeTables& t) {
  std::ostringstream out;
  auto pops_unread = [&](int state) {
    const int rule = t.at_once[state];
    return rule > 0 && rule != kErrorRule && !tarnel::Actions::has_action(rule) && a.rules[rule].rhs.size() > 1;
  };
  std::vector<bool> rule_used(a.rules.size(), false);
  std::vector<bool> lhs_used(t.goto_stride, false);
  // The states an entry of each state can sit on: those that shift or go
  // to it. A state with one of them has that one below it on the stacks.
  std::vector<std::vector<int>> below(t.states);
  auto add_below = [&](int from, int to) {
    if (std::find(below[to].begin(), below[to].end(), from) == below[to].end()) below[to].push_back(from);
  };
  for (int s = 0; s < t.states; ++s) {
    for (int c = 0; c < t.action_stride; ++c)
      if (t.action[s * t.action_stride + c] > 0) add_below(s, t.action[s * t.action_stride + c] - 1);
    for (int nt = 0; nt < t.goto_stride; ++nt)
      if (t.go[s * t.goto_stride + nt] >= 0) add_below(s, t.go[s * t.goto_stride + nt]);
  }
  // Entering a state from `from`: a state without shifts reduces where it
  // is entered when the state its reduction uncovers is known here: for a
  // rule of one right-side symbol that is `from` (those without an action
  // are skipped in the tables already); for a longer one, the state below
  // `from`, and below that, as far as the rule reaches, each the only one
  // that state can sit on. The entry on top then goes straight to the
  // uncovered state's goto, again while that is such a state. The entry's
  // final state is stored; the ones passed are not, as nothing reads them.
  auto enter = [&](int from, int target, const char* indent) {
    std::ostringstream code;
    for (int step = 0;; ++step) {
      require(step <= t.states, "a cycle of reductions without reading");
      const int rule = t.at_once[target];
      if (rule == 0 || rule == kErrorRule) break;
      const int length = static_cast<int>(a.rules[rule].rhs.size());
      int uncovered = from;
      for (int k = 1; k < length && uncovered >= 0; ++k)
        uncovered = below[uncovered].size() == 1 ? below[uncovered][0] : -1;
      if (uncovered < 0) break;
      if (length > 1) code << indent << "top -= " << length - 1 << ";\n";
      if (tarnel::Actions::has_action(rule))
        code << indent << "yyv[top] = actions_.reduce(" << rule
             << ", RuleArgs{yyv + top - 1, yyt + top - 1}, yyv[top]);\n";
      from = uncovered;
      target = t.go[from * t.goto_stride + a.rules[rule].lhs];
      if (target < 0) {
        code << indent << "return 1;  // no state without this goto is ever uncovered\n";
        return code.str();
      }
    }
    code << indent << "yys[top] = " << target << ";\n" << indent << "goto s" << target << ";\n";
    return code.str();
  };
  // Blocks of code that come out the same in several places are written
  // once and reached by a jump, which a case of a switch takes straight
  // from its jump table: the loop's hot code stays small.
  // A block's first place holds a mark ('@', which no code holds, and its
  // number) that becomes its label once every place is known.
  std::map<std::string, int> blocks;
  std::vector<int> block_uses;
  auto once = [&](const std::string& code) {
    if (code.find('\n') + 1 == code.size()) return code;  // a single statement
    auto [it, fresh] = blocks.try_emplace(code, static_cast<int>(block_uses.size()));
    std::ostringstream out;
    if (fresh) {
      block_uses.push_back(1);
      out << "@" << it->second << "\n" << code;
    } else {
      ++block_uses[it->second];
      out << "      goto b" << it->second << ";\n";
    }
    return out.str();
  };
  auto place_labels = [&](const std::string& code) {
    std::string placed;
    for (std::size_t at = 0; at < code.size();) {
      std::size_t end = code.find('\n', at) + 1;
      if (code[at] == '@') {
        const int block = std::stoi(code.substr(at + 1));
        if (block_uses[block] > 1) {
          placed += 'b';
          placed += std::to_string(block);
          placed += ":\n";
        }
      } else {
        placed.append(code, at, end - at);
      }
      at = end;
    }
    return placed;
  };
  std::ostringstream states;
  for (int s = 0; s < t.states; ++s) {
    states << "s" << s << ":\n";
    if (t.at_once[s] != 0) {
      rule_used[t.at_once[s]] = true;
      states << "  goto r" << t.at_once[s] << ";\n";
      continue;
    }
    const int* row = &t.action[s * t.action_stride];
    const int other = row[a.terminal_count()];
    states << "  if (yychar < 0) yychar = scanner_.yylex();  // never negative\n"
           << "  switch (yychar) {\n";
    // Tokens grouped by what the state does with them; the tokens that no
    // rule uses, and every other number, share the last column's action.
    std::vector<std::pair<int, std::vector<int>>> groups;
    for (int token = 0; token < tarnel::TOKEN_LIMIT; ++token) {
      const int column = t.column[token];
      if (column == a.terminal_count()) continue;
      const int act = row[column];
      if (act == other) continue;
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == act; });
      if (it == groups.end()) {
        groups.push_back({act, {}});
        it = groups.end() - 1;
      }
      it->second.push_back(token);
    }
    auto act_code = [&](int act, const std::vector<int>& tokens) {
      std::ostringstream code;
      if (act > 0) {
        const int target = act - 1;
        code << "      if (top + 1 >= kStackSize) return overflow();\n"
             << "      if (yyerrflag > 0) --yyerrflag;\n"
             << "      ++top;\n";
        if (pops_unread(target)) {
          const auto& rule = a.rules[t.at_once[target]];
          code << "      yychar = -1;\n"
               << "      top -= " << rule.rhs.size() - 1 << ";\n"
               << "      goto g" << rule.lhs << ";\n";
          lhs_used[rule.lhs] = true;
        } else {
          const bool label = std::find(tokens.begin(), tokens.end(), tarnel::LABEL) != tokens.end();
          const bool only_label = label && tokens.size() == 1;
          code << "      yyv[top] = scanner_.yylval;\n";
          if (only_label)
            code << "      keep_label_name(static_cast<int>(top));\n";
          else if (label)
            code << "      if (yychar == LABEL) keep_label_name(static_cast<int>(top));\n";
          code << "      yychar = -1;\n" << enter(s, target, "      ");
        }
      } else if (act < 0) {
        rule_used[-act] = true;
        code << "      goto r" << -act << ";\n";
      } else {
        code << "      goto error;\n";
      }
      return code.str();
    };
    for (const auto& [act, tokens] : groups) {
      for (int token : tokens) states << "    case " << token << ":\n";
      states << "    {\n" << once(act_code(act, tokens)) << "    }\n";
    }
    states << "    default: {\n" << once(act_code(other, {})) << "    }\n  }\n";
  }
  std::ostringstream rules;
  for (size_t r = 1; r < a.rules.size(); ++r) {
    if (!rule_used[r]) continue;
    rules << "r" << r << ":\n"
          << "  top -= " << a.rules[r].rhs.size() - 1 << ";\n";
    if (static_cast<int>(r) == kErrorRule)
      rules << "  yyerrflag = 0;\n";
    else if (tarnel::Actions::has_action(static_cast<int>(r)))
      rules << "  yyv[top] = actions_.reduce(" << r << ", RuleArgs{yyv + top - 1, yyt + top - 1}, yyv[top]);\n";
    rules << "  goto g" << a.rules[r].lhs << ";\n";
    lhs_used[a.rules[r].lhs] = true;
  }
  // The gotos of each left side: the entry of $1, on top, becomes the
  // left side's, in the state that the entry below it leads to.
  std::ostringstream gotos;
  for (int lhs = 0; lhs < t.goto_stride; ++lhs) {
    if (!lhs_used[lhs]) continue;
    gotos << "g" << lhs << ":\n  switch (yys[top - 1]) {\n";
    for (int from = 0; from < t.states; ++from) {
      const int target = t.go[from * t.goto_stride + lhs];
      if (target < 0) continue;
      gotos << "    case " << from << ":\n" << once(enter(from, target, "      "));
    }
    gotos << "    default:\n      return 1;  // no state without this goto is ever uncovered\n  }\n";
  }

  // The file names itself by its place in the build folder, so that builds
  // in two folders (the two stages of a profile-guided build) compile the
  // same source locations.
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n#line 2 \"generated/parse_loop.cpp\"\n"
      << "#include \"base/diagnostics.h\"\n"
      << "#include \"base/messages.h\"\n"
      << "#include \"lexer/scanner.h\"\n"
      << "#include \"lexer/tokens.h\"\n"
      << "#include \"parser/actions.h\"\n"
      << "#include \"parser/parse_tables.h\"\n"
      << "#include \"parser/parser.h\"\n"
      << "#include \"parser/reduce.h\"\n\n"
      << "namespace tarnel {\n\nusing namespace tables;\n\n"
      << "int Parser::yyparse() {\n"
      << "  int yychar = -1;  // the lookahead token, or -1 when none is held\n"
      << "  int yyerrflag = 0;\n"
      << "  std::ptrdiff_t state = " << t.start_state << ";  // the state on top: yys[top]\n"
      << "  std::ptrdiff_t top = 0;\n"
      << "  std::int16_t yyval = 0;\n"
      << "  yys[0] = static_cast<std::int16_t>(state);\n"
      << "  yyv[0] = 0;\n"
      << "  goto s" << t.start_state << ";\n\n"
      << "dispatch:\n  switch (state) {\n";
  for (int s = 0; s < t.states; ++s) out << "    case " << s << ": goto s" << s << ";\n";
  out << "    default: return 1;\n  }\n\n"
      << place_labels(states.str()) << "\n"
      << rules.str() << "\n"
      << place_labels(gotos.str()) << "\n"
      << "error:\n"
      << "  state = yys[top];\n"
      << "  if (state == " << t.accept_state << " && yychar == 0) return 0;  // the accepting state\n"
      << "  // A syntax error: cut the stacks back to a state that shifts error.\n"
      << "  if (yyerrflag == 0) diag_.yyerror(msg::kSyntaxError);\n"
      << "  if (yyerrflag < 3) {\n"
      << "    yyerrflag = 3;\n"
      << "    yyval = yyv[top];\n"
      << "    while (top >= 0 && kErrorShift[yys[top]] == 0) --top;\n"
      << "    if (top < 0) return 1;\n"
      << "    if (top + 1 >= kStackSize) return overflow();\n"
      << "    state = kErrorShift[yys[top]] - 1;\n"
      << "    ++top;\n"
      << "    yys[top] = static_cast<std::int16_t>(state);\n"
      << "    yyv[top] = yyval;\n"
      << "    goto dispatch;\n"
      << "  }\n"
      << "  if (yychar == 0) return 1;\n"
      << "  yychar = -1;  // discard the token and act in the same state again\n"
      << "  goto dispatch;\n"
      << "}\n\n}  // namespace tarnel\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarnel_lrgen tables.cpp parser.cpp\n");
    return 2;
  }
  try {
    Automaton a = tarnel::lr::build_automaton();
    for (const auto& c : a.conflicts) std::fprintf(stderr, "conflict: %s\n", c.c_str());
    if (!a.conflicts.empty()) return 1;
    const RuntimeTables t = derive(a);
    std::ofstream(argv[1]) << generate(a, t);
    std::ofstream(argv[2]) << generate_code(a, t);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnel_lrgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
