// Build tool: derives the parse tables from the grammar and writes them as a
// C++ source file. Fails the build on any conflict.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "lexer/tokens.h"
#include "parser/lr_tables.h"

using tarnel::lr::Automaton;

namespace {

template <typename Fn>
void write_array(std::ostream& out, const char* decl, int count, Fn value) {
  out << decl << " = {";
  for (int i = 0; i < count; ++i) out << (i % 16 == 0 ? "\n    " : " ") << value(i) << ",";
  out << "\n};\n";
}

std::string generate(const Automaton& a) {
  // The state entered by shifting end of input is not a parser state: the
  // accepting state accepts on end of input instead.
  std::vector<int> renumber(a.states.size(), -1);
  int n = 0;
  for (size_t s = 0; s < a.states.size(); ++s)
    if (static_cast<int>(s) != a.end_state) renumber[s] = n++;
  const int terms = a.terminal_count();
  const int nts = static_cast<int>(a.nonterminal_names.size());

  std::vector<int> shift(n * terms, 0), go(n * nts, -1), reduce(n, -1), has_shift(n, 0);
  for (size_t s = 0; s < a.states.size(); ++s) {
    int r = renumber[s];
    if (r < 0) continue;
    for (auto [t, target] : a.states[s].shifts) {
      if (target == a.end_state) continue;
      shift[r * terms + t] = renumber[target] + 1;
      has_shift[r] = 1;
    }
    for (auto [nt, target] : a.states[s].gotos) go[r * nts + nt] = renumber[target];
    if (a.states[s].reductions.size() > 1) throw std::runtime_error("state with two reductions");
    if (!a.states[s].reductions.empty()) reduce[r] = a.states[s].reductions[0];
  }
  std::vector<int> column(tarnel::TOKEN_LIMIT, -1);
  int error_column = -1;
  for (int t = 0; t < terms; ++t) {
    column[a.terminal_tokens[t]] = t;
    if (a.terminal_tokens[t] == tarnel::ERROR_TOKEN) error_column = t;
  }

  std::ostringstream out;
  out << "// Generated from the grammar by tarnel_lrgen; do not edit.\n"
      << "#include \"parser/parse_tables.h\"\n\nnamespace tarnel::tables {\n\n"
      << "const int kStateCount = " << n << ";\n"
      << "const int kTerminalCount = " << terms << ";\n"
      << "const int kNonterminalCount = " << nts << ";\n"
      << "const int kStartState = " << renumber[a.start_state] << ";\n"
      << "const int kAcceptState = " << renumber[a.accept_state] << ";\n"
      << "const int kErrorColumn = " << error_column << ";\n\n";
  write_array(out, "const std::int8_t kColumnOfToken[TOKEN_LIMIT]", tarnel::TOKEN_LIMIT,
              [&](int i) { return column[i]; });
  write_array(out, "const std::int16_t kShift[]", n * terms, [&](int i) { return shift[i]; });
  write_array(out, "const std::int16_t kGoto[]", n * nts, [&](int i) { return go[i]; });
  write_array(out, "const std::int16_t kReduce[]", n, [&](int i) { return reduce[i]; });
  write_array(out, "const bool kHasShift[]", n,
              [&](int i) { return has_shift[i] ? "true" : "false"; });
  const int rules = static_cast<int>(a.rules.size());
  write_array(out, "const std::uint8_t kRuleLength[]", rules,
              [&](int i) { return a.rules[i].rhs.size(); });
  write_array(out, "const std::uint8_t kRuleLhs[]", rules, [&](int i) { return a.rules[i].lhs; });
  out << "\n}  // namespace tarnel::tables\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnel_lrgen output.cpp\n");
    return 2;
  }
  try {
    Automaton a = tarnel::lr::build_automaton();
    for (const auto& c : a.conflicts) std::fprintf(stderr, "conflict: %s\n", c.c_str());
    if (!a.conflicts.empty()) return 1;
    std::ofstream(argv[1]) << generate(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnel_lrgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
