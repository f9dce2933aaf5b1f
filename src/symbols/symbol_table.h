// Labels and local labels: defined in pass 1, resolved in pass 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/name_index.h"
#include "base/run_state.h"

namespace tarnel {

class Diagnostics;
struct Locations;

class SymbolTable {
 public:
  static constexpr int kSize = 1024;

  SymbolTable(const RunState& run, const Locations& loc, Diagnostics& diag) : run_(run), loc_(loc), diag_(diag) {
    symbols_.reserve(kSize);
    next_.reserve(kSize);
  }

  /// Pass 1: adds the label (reporting every earlier entry of a global name
  /// as a redefinition) and returns its index. Pass 2: holds the definition
  /// against the entry pass 1 made at the same count of definitions, name
  /// and value, and returns -1; the first that differs, or that comes after
  /// the last entry, is reported as a phase error, once.
  int insert_label(std::string_view s, std::int16_t val);

  /// Pass 2: the value of a label, or of the nearest local label forward
  /// (_xf) or backward (_xb) of the current statement; pass 1: 0.
  std::uint16_t resolve_label(std::string_view s);

  struct name {
    std::string s;
    std::uint16_t val;
  };
  const std::vector<name>& symbols() const { return symbols_; }
  int n_symbols() const { return static_cast<int>(symbols_.size()); }

 private:
  // Every definition of one name, in order: the entries from `first` on,
  // each linked to the next by next_, `count` of them.
  struct Definitions {
    int first;
    int last;
    int count;
  };

  void check_phase(std::string_view s, std::uint16_t val);

  const RunState& run_;
  const Locations& loc_;
  Diagnostics& diag_;
  std::vector<name> symbols_;
  // Pass 2: the entry the next definition is held against; past the end
  // once a phase error has been reported.
  std::size_t phase_next_ = 0;
  std::vector<int> next_;  // for each entry, the next entry of its name, or -1
  NameIndex<Definitions> by_name_;
};

}  // namespace tarnel
