// The label table. Entries are kept in definition order; an index by name
// finds the first entry of a name, as a search from the first entry would.
#include "symbols/symbol_table.h"

#include "driver/diagnostics.h"
#include "parser/actions.h"

namespace tarnel {

int SymbolTable::insert_label(std::string_view s, std::int16_t val) {
  if (run_.pass != 1) return -1;
  auto it = by_name_.find(s);
  if (it == by_name_.end()) it = by_name_.emplace(std::string(s), Definitions{}).first;
  if (s.empty() || s[0] != '_') {
    for (std::size_t k = 0; k < it->second.values.size(); ++k) diag_.yyerror("symbol redefined");
  }
  if (n_symbols() == kSize) throw Fatal{"fatal: symbol table overflow - TARNEL aborted\n"};
  const auto value = static_cast<std::uint16_t>(val);
  symbols_.push_back({std::string(s), value});
  it->second.values.push_back(value);
  return n_symbols() - 1;
}

std::uint16_t SymbolTable::resolve_label(std::string_view s) {
  if (run_.pass != 2) return 0;
  if (s.empty() || s[0] != '_') {
    auto it = by_name_.find(s);
    if (it != by_name_.end()) return it->second.values.front();
    diag_.yyerror("unknown label");
    return 0;
  }
  if (s.size() > 3) diag_.yyerror("wrong local label");
  const char direction = s.size() >= 3 ? s[2] : '\0';
  const bool forward = direction == 'f' || direction == 'F';
  const bool backward = direction == 'b' || direction == 'B';
  if (!forward && !backward) {
    diag_.yyerror("wrong referense on loc_label");
    return 0;
  }
  const std::uint16_t here = loc_.code_loc;
  auto it = by_name_.find(s.substr(0, 2));
  bool found = false;
  std::uint16_t best = forward ? 0xFFFF : 0;
  if (it != by_name_.end()) {
    for (std::uint16_t v : it->second.values) {
      if (forward ? (v > here && v <= best) : (v <= here && v >= best)) {
        best = v;
        found = true;
      }
    }
  }
  if (!found) {
    diag_.yyerror(forward ? "unknown loc_label_F" : "unknown loc_label_B");
    return forward ? 0xFFFF : 0;
  }
  return best;
}

}  // namespace tarnel
