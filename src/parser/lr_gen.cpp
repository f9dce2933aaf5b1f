// Build tool: derives the parse tables from the grammar and writes them, the
// parse loop that runs on them and the rules' names as C++ source files.
// Fails the build on any conflict.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lexer/tokens.h"
#include "parser/grammar.h"
#include "parser/lr_tables.h"

using tarnel::grammar::RuleAction;
using tarnel::lr::Automaton;
using tarnel::lr::ParseTables;

namespace {

void require(bool fact, const char* what) {
  if (!fact) throw std::runtime_error(what);
}

// A state without shifts that reduces by a rule of one right-side symbol
// and no action is a state passed through: entered from `from` by a shift
// or a goto, it reads no token, pops only its own entry (holding $1, which
// becomes $$) and goes to goto(from, rule's left side) at the same depth.
// Where such a passage leads, with the passages after it, depends on
// `from` and the target only; no other entry of the stacks differs.
int passed_to(const Automaton& a, const ParseTables& t, int from, int target) {
  for (int step = 0;; ++step) {
    require(step <= t.states, "a cycle of unit rules");
    const int rule = t.unread_reduction[target];
    if (rule == 0 || a.rules[rule].rhs.size() != 1 || a.rules[rule].action != RuleAction::kNone) return target;
    target = t.goto_state(from, a.rules[rule].lhs);
  }
}

// Shifts and gotos into a state passed through go where it leads instead,
// so that the parse loop neither pushes nor reduces for it; those states
// stay in the tables, unreached.
void skip_passing_states(const Automaton& a, ParseTables& t) {
  const ParseTables before = t;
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

// What the parser holds besides its loop: the facts that the tests compare
// with the builder, and the error shifts that recovery looks up by state.
void write_tables(std::ostream& out, const Automaton& a, const ParseTables& t) {
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n"
      << "#include \"parser/parse_tables.h\"\n\nnamespace tarnel::tables {\n\n"
      << "const int kStateCount = " << t.states << ";\n"
      << "const int kTerminalCount = " << a.terminal_count() << ";\n\n"
      << "const std::int16_t kErrorShift[] = {";
  for (int s = 0; s < t.states; ++s) {
    const int act = t.act(s, t.error_column);
    out << (s % 16 == 0 ? "\n    " : " ") << (act > 0 ? act : 0) << ",";
  }
  out << "\n};\n\n}  // namespace tarnel::tables\n";
}

// The parse loop written out state by state, as the template
// Parser::parse<Observer>: each state is a label whose code reads the
// lookahead if it needs one and shifts or reduces as the tables say, so that
// a shift goes straight to its target's code. A reduction pops the right
// side but the entry of $1, runs the action and goes through the gotos of
// its left side, a switch on the state below. What it does, step for step,
// is what a table-driven LR loop over these tables does, stack checks and
// error counting included; the recovery stays generic, through kErrorShift.
//
// The code of each place is planned first, so that blocks of code that come
// out the same in several places are known before anything is written: such
// a block is written once, under a label, and the other places jump to it,
// which a case of a switch takes straight from its jump table; the loop's
// hot code stays small.
class LoopWriter {
 public:
  LoopWriter(const Automaton& a, const ParseTables& t);

  void write(std::ostream& out);

 private:
  // One case of a state's token switch: the tokens it is taken for (none
  // for the default), its code, and the comment of its first line, which
  // names the rules without action that the code reduces (the code may be
  // shared, so it holds no such text).
  struct TokenCase {
    std::vector<int> tokens;
    std::string code;
    std::string comment;
  };
  // One case of a left side's goto switch: the state below, code, comment.
  struct GotoCase {
    int below;
    std::string code;
    std::string comment;
  };

  // The sections of the file, in order.
  void write_head(std::ostream& out) const;
  void write_dispatch(std::ostream& out) const;
  void write_state(std::ostream& out, int state);
  void write_reductions(std::ostream& out) const;
  void write_gotos(std::ostream& out, int lhs);
  void write_recovery(std::ostream& out) const;

  // Planning: the code of each place.
  void plan_state(int state);
  std::string case_code(int state, int act, const std::vector<int>& tokens, std::string& comment);
  std::string enter_code(int from, int target, std::string& comment);
  std::string then_note(int rule) const { return "  // then " + rule_comment(rule); }
  std::string reduce_code(int rule, const char* indent, bool with_text) const;
  void count(const std::string& code);

  // Writes the code of a place: in full, under a label the first time when
  // it stands in several places, else as a jump to that label.
  void write_place(std::ostream& out, const std::string& code);
  std::string block_label(const std::string& code);

  std::string token_name(int token) const;
  std::string rule_comment(int rule) const { return std::to_string(rule) + " " + a_.rule_text(rule); }
  std::string goto_label(int lhs) const;
  int rule_length(int rule) const { return static_cast<int>(a_.rules[rule].rhs.size()); }

  const Automaton& a_;
  const ParseTables& t_;
  // The states an entry of each state can sit on: those that shift or go
  // to it. A state with one of them has that one below it on the stacks.
  std::vector<std::vector<int>> below_;
  std::vector<bool> reached_;                        // by state: shifted or gone to, or the start
  std::vector<std::vector<TokenCase>> token_cases_;  // by state; none for a state without shifts
  std::vector<std::vector<GotoCase>> goto_cases_;    // by nonterminal
  std::vector<bool> rule_used_;                      // the rules whose reduction is jumped to
  std::vector<bool> lhs_used_;                       // the left sides whose gotos are jumped to
  std::map<std::string, int> places_;                // code of several statements -> places it stands in
  std::map<std::string, std::string> labels_;        // such code, once written under a label -> the label
  std::set<std::string> label_names_;
};

LoopWriter::LoopWriter(const Automaton& a, const ParseTables& t)
    : a_(a),
      t_(t),
      below_(t.states),
      reached_(t.states, false),
      token_cases_(t.states),
      goto_cases_(t.goto_stride),
      rule_used_(a.rules.size(), false),
      lhs_used_(t.goto_stride, false) {
  auto add_below = [&](int from, int to) {
    reached_[to] = true;
    if (std::find(below_[to].begin(), below_[to].end(), from) == below_[to].end()) below_[to].push_back(from);
  };
  reached_[t.start_state] = true;
  for (int s = 0; s < t.states; ++s) {
    for (int c = 0; c < t.action_stride; ++c)
      if (t.act(s, c) > 0) add_below(s, t.act(s, c) - 1);
    for (int nt = 0; nt < t.goto_stride; ++nt)
      if (t.goto_state(s, nt) >= 0) add_below(s, t.goto_state(s, nt));
  }
  for (int s = 0; s < t.states; ++s) plan_state(s);
  for (int r = 1; r < static_cast<int>(a.rules.size()); ++r)
    if (rule_used_[r]) lhs_used_[a.rules[r].lhs] = true;
  for (int lhs = 0; lhs < t.goto_stride; ++lhs) {
    if (!lhs_used_[lhs]) continue;
    for (int from = 0; from < t.states; ++from) {
      const int target = t.goto_state(from, lhs);
      if (target < 0) continue;
      GotoCase c{from, "", ""};
      c.code = enter_code(from, target, c.comment);
      goto_cases_[lhs].push_back(c);
      count(goto_cases_[lhs].back().code);
    }
  }
}

// A state with shifts: its tokens grouped by what the state does with them,
// in token order; the tokens that no rule uses, and every other number,
// share the last column's action, which is the default.
void LoopWriter::plan_state(int state) {
  if (t_.unread_reduction[state] != 0) {
    rule_used_[t_.unread_reduction[state]] = true;
    return;
  }
  const int other = t_.act(state, a_.terminal_count());
  std::vector<std::pair<int, std::vector<int>>> groups;  // action -> its tokens
  for (int token = 0; token < tarnel::TOKEN_LIMIT; ++token) {
    const int column = t_.column[token];
    if (column == a_.terminal_count()) continue;
    const int act = t_.act(state, column);
    if (act == other) continue;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == act; });
    if (it == groups.end()) {
      groups.push_back({act, {}});
      it = groups.end() - 1;
    }
    it->second.push_back(token);
  }
  groups.push_back({other, {}});
  for (const auto& [act, tokens] : groups) {
    TokenCase c{tokens, "", ""};
    c.code = case_code(state, act, tokens, c.comment);
    token_cases_[state].push_back(c);
  }
  for (const auto& c : token_cases_[state]) count(c.code);
}

// What `state` does with the tokens of one case: shift, reduce, or find a
// syntax error.
std::string LoopWriter::case_code(int state, int act, const std::vector<int>& tokens, std::string& comment) {
  std::ostringstream code;
  if (act < 0) {
    rule_used_[-act] = true;
    code << "      goto rule_" << -act << ";\n";
    return code.str();
  }
  if (act == 0) return "      goto error;\n";
  const int target = act - 1;
  code << "      if (top + 1 >= kStackSize) return overflow();\n"
       << "      if (yyerrflag > 0) --yyerrflag;\n"
       << "      ++top;\n";
  const int rule = t_.unread_reduction[target];
  if (rule > 0 && a_.rules[rule].action == RuleAction::kNone && rule_length(rule) > 1) {
    // The target pops the token unread, with the entries below, and passes $1 on.
    code << "      yychar = -1;\n"
         << "      top -= " << rule_length(rule) - 1 << ";\n"
         << "      goto " << goto_label(a_.rules[rule].lhs) << ";\n";
    comment += then_note(rule);
    lhs_used_[a_.rules[rule].lhs] = true;
    return code.str();
  }
  const bool label = std::find(tokens.begin(), tokens.end(), tarnel::LABEL) != tokens.end();
  code << "      yyv[top] = scanner_.yylval;\n";
  if (label && tokens.size() == 1)
    code << "      keep_label_name(static_cast<int>(top));\n";
  else if (label)
    code << "      if (yychar == LABEL) keep_label_name(static_cast<int>(top));\n";
  code << "      yychar = -1;\n" << enter_code(state, target, comment);
  return code.str();
}

// Entering `target` from `from`: a state without shifts reduces where it is
// entered when the state its reduction pops back to is known here: for a rule
// of one right-side symbol that is `from` (those without an action are
// skipped in the tables already); for a longer one, the state below `from`,
// and below that, as far as the rule reaches, each the only one that state
// can sit on. The entry on top then goes straight to that state's
// goto, again while that is such a state. The entry's final state is
// stored; the ones passed are not, as nothing reads them.
std::string LoopWriter::enter_code(int from, int target, std::string& comment) {
  std::ostringstream code;
  for (int step = 0;; ++step) {
    require(step <= t_.states, "a cycle of reductions without reading");
    const int rule = t_.unread_reduction[target];
    if (rule == 0 || a_.rules[rule].action == RuleAction::kRecovery) break;
    const int length = rule_length(rule);
    int popped_to = from;
    for (int k = 1; k < length && popped_to >= 0; ++k)
      popped_to = below_[popped_to].size() == 1 ? below_[popped_to][0] : -1;
    if (popped_to < 0) break;
    if (length > 1) code << "      top -= " << length - 1 << ";\n";
    if (a_.rules[rule].action == RuleAction::kNone) comment += then_note(rule);
    if (a_.rules[rule].action == RuleAction::kAction) code << reduce_code(rule, "      ", true);
    from = popped_to;
    target = t_.goto_state(from, a_.rules[rule].lhs);
    if (target < 0) {
      code << "      return 1;  // no pop ever reaches a state without this goto\n";
      return code.str();
    }
  }
  code << "      yys[top] = " << target << ";\n"
       << "      goto state_" << target << ";\n";
  return code.str();
}

// The action of `rule`, on the entries from $1 on top; with the rule's text
// beside it unless the code stands under the rule's own label.
std::string LoopWriter::reduce_code(int rule, const char* indent, bool with_text) const {
  std::ostringstream code;
  code << indent << "yyv[top] = actions_.reduce(" << rule << ", RuleArgs{yyv + top - 1, yyt + top - 1}, yyv[top]);";
  if (with_text) code << "  // " << rule_comment(rule);
  code << "\n" << indent << "Observer::reduced(" << rule << ", yyv[top]);\n";
  return code.str();
}

void LoopWriter::count(const std::string& code) {
  if (code.find('\n') + 1 != code.size()) ++places_[code];  // more than one statement
}

void LoopWriter::write_place(std::ostream& out, const std::string& code) {
  const auto uses = places_.find(code);
  if (uses == places_.end() || uses->second == 1) {
    out << code;
  } else if (auto label = labels_.find(code); label != labels_.end()) {
    out << "      goto " << label->second << ";\n";
  } else {
    const std::string name = block_label(code);
    labels_.emplace(code, name);
    out << name << ":\n" << code;
  }
}

// A block is named after what it does: "shift_" when it shifts, "reduce_N_"
// for each action it runs, and where it leaves the parse: "to_state_8", or
// "to_goto_EXPR" for the gotos of EXPR; a block named like one before it
// has a number added.
std::string LoopWriter::block_label(const std::string& code) {
  std::string base = code.find("overflow()") != std::string::npos ? "shift_" : "";
  const std::string call = "actions_.reduce(";
  for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1))
    base += "reduce_" + code.substr(at + call.size(), code.find(',', at) - at - call.size()) + "_";
  const std::size_t last = code.rfind('\n', code.size() - 2) + 1;  // the last statement
  const std::size_t jump = code.find("goto ", last);
  base += jump == std::string::npos ? "to_end" : "to_" + code.substr(jump + 5, code.find(';', jump) - jump - 5);
  std::string name = base;
  for (int n = 2; !label_names_.insert(name).second; ++n) name = base + "_" + std::to_string(n);
  return name;
}

std::string LoopWriter::token_name(int token) const {
  if (token == tarnel::END_OF_INPUT) return "END_OF_INPUT";
  if (token == tarnel::ERROR_TOKEN) return "ERROR_TOKEN";
  if (token < tarnel::ERROR_TOKEN) {
    const char c = static_cast<char>(token);
    if (c == '\'' || c == '\\') return std::string("'\\") + c + "'";
    if (c >= ' ' && c <= '~') return std::string("'") + c + "'";
    return std::to_string(token);
  }
  return a_.terminal_names[t_.column[token]];
}

std::string LoopWriter::goto_label(int lhs) const {
  std::string name = a_.nonterminal_names[lhs];
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return "goto_" + name;
}

void LoopWriter::write(std::ostream& out) {
  write_head(out);
  write_dispatch(out);
  out << "// The states, each under the items it was made of (its kernel): a state\n"
      << "// without shifts reduces without reading a token; a state with shifts reads\n"
      << "// one if none is held, and reduces on every token it cannot shift.\n";
  for (int s = 0; s < t_.states; ++s) write_state(out, s);
  out << "\n// The reductions: the right side is popped but for the entry of $1, which\n"
      << "// becomes the left side's.\n";
  write_reductions(out);
  out << "\n// The gotos of each left side, by the state below its entry.\n";
  for (int lhs = 0; lhs < t_.goto_stride; ++lhs) write_gotos(out, lhs);
  out << "\n";
  write_recovery(out);
}

// The includes, the names of the tokens as the grammar numbered them, and
// the loop's start. The file names itself by its place in the build folder,
// so that builds in two folders (the two stages of a profile-guided build)
// compile the same source locations.
void LoopWriter::write_head(std::ostream& out) const {
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n#line 2 \"generated/parse_loop.h\"\n"
      << "#pragma once\n\n"
      << "#include \"base/diagnostics.h\"\n"
      << "#include \"base/messages.h\"\n"
      << "#include \"lexer/scanner.h\"\n"
      << "#include \"lexer/tokens.h\"\n"
      << "#include \"parser/actions.h\"\n"
      << "#include \"parser/parse_tables.h\"\n"
      << "#include \"parser/parser.h\"\n"
      << "#include \"parser/reduce.h\"\n\n"
      << "namespace tarnel {\n\n"
      << "// The token names of the loop's cases stand for the numbers the grammar gave them.\n";
  for (int c = 0; c < a_.terminal_count(); ++c) {
    const int token = a_.terminal_tokens[c];
    if (token > tarnel::ERROR_TOKEN) out << "static_assert(" << token_name(token) << " == " << token << ");\n";
  }
  out << "\n"
      << "template <typename Observer>\n"
      << "int Parser::parse() {\n"
      << "  using namespace tables;\n"
      << "  int yychar = -1;  // the lookahead token, or -1 when none is held\n"
      << "  int yyerrflag = 0;\n"
      << "  std::ptrdiff_t state = " << t_.start_state << ";  // the state on top: yys[top]\n"
      << "  std::ptrdiff_t top = 0;\n"
      << "  std::int16_t yyval = 0;\n"
      << "  yys[0] = static_cast<std::int16_t>(state);\n"
      << "  yyv[0] = 0;\n"
      << "  goto state_" << t_.start_state << ";\n\n";
}

// The way into a state by its number, for error recovery.
void LoopWriter::write_dispatch(std::ostream& out) const {
  out << "dispatch:\n  switch (state) {\n";
  for (int s = 0; s < t_.states; ++s) out << "    case " << s << ": goto state_" << s << ";\n";
  out << "    default: return 1;\n  }\n\n";
}

// A state's kernel items, then its code: the reduction of a state without
// shifts, or the switch on the lookahead.
void LoopWriter::write_state(std::ostream& out, int state) {
  out << "// state " << state;
  if (!reached_[state]) out << ", passed through: no shift or goto leads here";
  out << "\n";
  for (const auto& item : a_.states[t_.automaton_state[state]].kernel)
    out << "//   " << a_.rule_text(item.rule, item.dot) << "\n";
  out << "state_" << state << ":\n";
  if (t_.unread_reduction[state] != 0) {
    out << "  goto rule_" << t_.unread_reduction[state] << ";\n";
    return;
  }
  out << "  if (yychar < 0) {\n"
      << "    yychar = scanner_.yylex();  // never negative\n"
      << "    Observer::read(yychar);\n"
      << "  }\n"
      << "  switch (yychar) {\n";
  for (const auto& c : token_cases_[state]) {
    if (c.tokens.empty()) {
      out << "    default: {" << c.comment << "\n";
    } else {
      for (std::size_t i = 0; i < c.tokens.size(); ++i)
        out << "    case " << token_name(c.tokens[i]) << (i + 1 < c.tokens.size() ? ":\n" : ": {");
      out << c.comment << "\n";
    }
    write_place(out, c.code);
    out << "    }\n";
  }
  out << "  }\n";
}

// The reductions jumped to: pop the right side but the entry of $1, which
// becomes the left side's, run the action, and go to the left side's gotos.
void LoopWriter::write_reductions(std::ostream& out) const {
  for (int r = 1; r < static_cast<int>(a_.rules.size()); ++r) {
    if (!rule_used_[r]) continue;
    out << "rule_" << r << ":  // " << rule_comment(r) << "\n";
    if (rule_length(r) > 1) out << "  top -= " << rule_length(r) - 1 << ";\n";
    switch (a_.rules[r].action) {
      case RuleAction::kNone:
        break;
      case RuleAction::kAction:
        out << reduce_code(r, "  ", false);
        break;
      case RuleAction::kRecovery:
        out << "  yyerrflag = 0;  // error recovery is over\n"
            << "  Observer::reduced(" << r << ", yyv[top]);\n";
        break;
    }
    out << "  goto " << goto_label(a_.rules[r].lhs) << ";\n";
  }
}

// The gotos of one left side: the entry of $1, on top, becomes the left
// side's, in the state that the entry below it leads to.
void LoopWriter::write_gotos(std::ostream& out, int lhs) {
  if (!lhs_used_[lhs]) return;
  out << goto_label(lhs) << ":\n  switch (yys[top - 1]) {\n";
  for (const auto& c : goto_cases_[lhs]) {
    out << "    case " << c.below << ":" << c.comment << "\n";
    write_place(out, c.code);
  }
  out << "    default:\n      return 1;  // no pop ever reaches a state without this goto\n  }\n";
}

void LoopWriter::write_recovery(std::ostream& out) const {
  out << "error:\n"
      << "  state = yys[top];\n"
      << "  if (state == " << t_.accept_state << " && yychar == 0) return 0;  // the accepting state\n"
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
}

// The one instance of the loop that the program runs: unobserved.
void write_loop_instance(std::ostream& out) {
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n#line 2 \"generated/parse_loop.cpp\"\n"
      << "#include \"parse_loop.h\"\n\n"
      << "namespace tarnel {\n\n"
      << "int Parser::yyparse() {\n"
      << "  return parse<Unobserved>();\n"
      << "}\n\n}  // namespace tarnel\n";
}

// The rules' names, for the actions to refer to rules by: the left side,
// '_', then the right side, each symbol's name in capitalised words ("OP_51"
// gives "Op51", "DATA8" "Data8") and each quoted character by its name; the
// commas between operands are left out. "OP_51 : MOV A ',' '#' DATA8" is
// kOp51_MovAHashData8, so a rule whose text changes changes its name, and an
// action written for the old text no longer compiles.
std::string symbol_word(const std::string& symbol) {
  static const std::map<std::string, std::string> kCharacters = {
      {"','", ""},      {"':'", "Colon"},   {"'#'", "Hash"},   {"'@'", "At"},     {"'.'", "Dot"},
      {"'/'", "Slash"}, {"'+'", "Plus"},    {"'-'", "Minus"},  {"'|'", "Bar"},    {"'&'", "Amp"},
      {"'^'", "Caret"}, {"'%'", "Percent"}, {"'*'", "Star"},   {"'~'", "Tilde"},  {"'$'", "Dollar"},
      {"'('", "LParen"}, {"')'", "RParen"}};
  if (symbol.front() == '\'') {
    const auto it = kCharacters.find(symbol);
    require(it != kCharacters.end(), "a quoted character without a name for the rule names");
    return it->second;
  }
  std::string word;
  bool first = true;
  for (char c : symbol) {
    if (c == '_') {
      first = true;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    word += static_cast<char>(first ? std::toupper(u) : std::tolower(u));
    first = false;
  }
  return word;
}

std::string rule_name(const Automaton& a, int rule) {
  std::string name = "k";
  name += symbol_word(a.nonterminal_names[a.rules[rule].lhs]);
  name += '_';
  for (int symbol : a.rules[rule].rhs) name += symbol_word(a.symbol_name(symbol));
  return name;
}

// generated/parser/rule_names.h: a constant for each rule's number.
void write_rule_names(std::ostream& out, const Automaton& a) {
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n"
      << "// The number of each rule of the grammar, by the rule's name.\n"
      << "#pragma once\n\nnamespace tarnel::rule {\n\n";
  std::set<std::string> names;
  for (int r = 1; r < static_cast<int>(a.rules.size()); ++r) {
    const std::string name = rule_name(a, r);
    require(names.insert(name).second, "two rules of one name");
    out << "inline constexpr int " << name << " = " << r << ";  // " << a.rule_text(r) << "\n";
  }
  out << "\n}  // namespace tarnel::rule\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tarnel_lrgen parse_tables.cpp parse_loop.h parse_loop.cpp rule_names.h\n");
    return 2;
  }
  try {
    const Automaton a = tarnel::lr::build_automaton();
    for (const auto& c : a.conflicts) std::fprintf(stderr, "conflict: %s\n", c.c_str());
    if (!a.conflicts.empty()) return 1;
    ParseTables t = tarnel::lr::derive_tables(a);
    skip_passing_states(a, t);
    std::ofstream tables(argv[1]);
    write_tables(tables, a, t);
    std::ofstream loop(argv[2]);
    LoopWriter(a, t).write(loop);
    std::ofstream instance(argv[3]);
    write_loop_instance(instance);
    std::ofstream names(argv[4]);
    write_rule_names(names, a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnel_lrgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
