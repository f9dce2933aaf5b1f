// EQU text substitution: recognises definition lines (NAME EQU text) and
// replaces every word equal to a defined name by its text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/name_index.h"
#include "driver/run_state.h"

namespace tarnel {

class Diagnostics;

struct equ_val {
  std::string name;
  std::string val;
  int lenval;
};

class EquTable {
 public:
  EquTable(const RunState& run, Diagnostics& diag) : run_(run), diag_(diag) {}

  /// Builds the processed line from the first `len` bytes of `srcstr`: every
  /// blank or tab becomes one blank, every word equal to a defined name is
  /// replaced by its text; the result ends with one newline.
  void equreplace(std::string& dststr, const char* srcstr, int len) const;

  /// 1 when the line is an EQU definition (recorded in pass 1), else 0.
  int equsearch(const char* srcstr, int len);

  /// The definitions in the order they were made.
  const std::vector<equ_val>& equ_mass() const { return equ_mass_; }
  int equ_count() const { return static_cast<int>(equ_mass_.size()); }

 private:
  const RunState& run_;
  Diagnostics& diag_;
  std::vector<equ_val> equ_mass_;
  // First definition of each name: lookups take the first equal entry.
  NameIndex<int> first_;
};

/// The word splitter over one line: a word is a run of letters, digits and
/// '_', or one blank, one tab, or one other character.
class WordSplitter {
 public:
  WordSplitter(const char* line, int len) : line_(line), len_(len) {}
  void nextword_reset() { i_ = 0; }
  /// The next word; empty at a newline or at the end of the line.
  std::string_view nextword();
  /// The rest of the line up to a newline or ';', without leading and
  /// trailing blanks and tabs.
  std::string_view nextword_rest();

 private:
  const char* line_;
  int len_;
  int i_ = 0;
};

}  // namespace tarnel
