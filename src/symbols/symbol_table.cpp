// The label table. Entries are kept in definition order; an index by name
// finds the first entry of a name, as a search from the first entry would.
#include "symbols/symbol_table.h"

#include "base/diagnostics.h"
#include "base/locations.h"
#include "base/messages.h"

namespace tarnel {

// Pass 2 meets the definitions in the order pass 1 made its entries, each
// with the value pass 1 gave it, unless a statement's size or a location
// moved between the passes.
void SymbolTable::check_phase(std::string_view s, std::uint16_t val) {
  if (phase_next_ > symbols_.size()) return;  // reported already
  const std::size_t k = phase_next_++;
  if (k < symbols_.size() && symbols_[k].val == val && symbols_[k].s == s) return;
  phase_next_ = symbols_.size() + 1;
  diag_.yyerror(msg::kPhaseError);
}

int SymbolTable::insert_label(std::string_view s, std::int16_t val) {
  if (run_.pass != 1) {
    check_phase(s, static_cast<std::uint16_t>(val));
    return -1;
  }
  auto it = by_name_.find(s);
  const bool known = it != by_name_.end();
  if (known && (s.empty() || s[0] != '_')) {
    for (int k = 0; k < it->second.count; ++k) diag_.yyerror(msg::kRedefined);
  }
  if (n_symbols() == kSize) throw Fatal{msg::kSymbolOverflow};
  const int entry = n_symbols();
  symbols_.push_back({std::string(s), static_cast<std::uint16_t>(val)});
  next_.push_back(-1);
  if (!known) {
    by_name_.emplace(std::string(s), Definitions{entry, entry, 1});
  } else {
    Definitions& defs = it->second;
    next_[static_cast<std::size_t>(defs.last)] = entry;
    defs.last = entry;
    ++defs.count;
  }
  return entry;
}

std::uint16_t SymbolTable::resolve_label(std::string_view s) {
  if (run_.pass != 2) return 0;
  if (s.empty() || s[0] != '_') {
    auto it = by_name_.find(s);
    if (it != by_name_.end()) return symbols_[static_cast<std::size_t>(it->second.first)].val;
    diag_.yyerror(msg::kUnknownLabel);
    return 0;
  }
  if (s.size() > 3) diag_.yyerror(msg::kWrongLocal);
  const char direction = s.size() >= 3 ? s[2] : '\0';
  const bool forward = direction == 'f' || direction == 'F';
  const bool backward = direction == 'b' || direction == 'B';
  if (!forward && !backward) {
    diag_.yyerror(msg::kWrongLocalRef);
    return 0;
  }
  const std::uint16_t here = loc_.code_loc;
  auto it = by_name_.find(s.substr(0, 2));
  bool found = false;
  std::uint16_t best = forward ? 0xFFFF : 0;
  if (it != by_name_.end()) {
    for (int k = it->second.first; k >= 0; k = next_[static_cast<std::size_t>(k)]) {
      const std::uint16_t v = symbols_[static_cast<std::size_t>(k)].val;
      if (forward ? (v > here && v <= best) : (v <= here && v >= best)) {
        best = v;
        found = true;
      }
    }
  }
  if (!found) {
    diag_.yyerror(forward ? msg::kUnknownLocalF : msg::kUnknownLocalB);
    return forward ? 0xFFFF : 0;
  }
  return best;
}

}  // namespace tarnel
