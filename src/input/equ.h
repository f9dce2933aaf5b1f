// EQU text substitution: recognises definition lines (NAME EQU text) and
// replaces every word equal to a defined name by its text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/name_index.h"
#include "base/run_state.h"
#include "input/line_copy.h"
#include "input/line_text.h"

namespace tarnel {

class Diagnostics;

struct equ_val {
  std::string name;
  std::string val;
  int lenval;
};

class EquTable {
 public:
  /// A processed line is held whole up to this length; a longer one ends the
  /// run as memory exhaustion does.
  static constexpr std::size_t kMaxProcessedLine = 1 << 16;

  EquTable(const RunState& run, Diagnostics& diag) : run_(run), diag_(diag) {}

  /// The line functions below use up to this many bytes past the line's
  /// end, so the line's buffer must hold them: they read them, and
  /// scan_line writes newlines over them.
  static constexpr int kReadPast = 32;
  /// The longest line they take: a raw line.
  static constexpr int kMaxLine = 256;

  /// Builds the processed line from the first `len` (at most kMaxLine) bytes
  /// of `srcstr`: every blank or tab becomes one blank, every word equal to
  /// a defined name is replaced by its text; the result ends with one
  /// newline.
  void equreplace(LineText& dststr, char* srcstr, int len) {
    const void* newline = std::memchr(srcstr, '\n', static_cast<std::size_t>(len));
    replace_text(dststr, srcstr, newline ? static_cast<int>(static_cast<const char*>(newline) - srcstr) : len);
  }
  /// equreplace for a line of `len` bytes that holds no newline.
  void replace_text(LineText& dststr, char* srcstr, int len) {
    finish_line(dststr, srcstr, len, scan_line(srcstr, len));
  }

  /// replace_text in two steps, so that a line can be looked at between
  /// them: scan_line copies the line with its tabs turned to blanks and
  /// notes where a name may start; finish_line builds the processed line.
  /// The bytes after the line become newlines, kReadPast of them.
  struct LineScan {
    bool candidates;  // a byte where a name may start
    bool q;           // a 'q' in either case: every definition holds one
  };
  LineScan scan_line(char* srcstr, int len);
  void finish_line(LineText& dststr, const char* srcstr, int len, const LineScan& scan) {
    if (scan.candidates)
      substitute(dststr, srcstr, len);
    else
      take_copy(dststr, len);
  }

  /// 1 when the line is an EQU definition (recorded in pass 1), else 0.
  int equsearch(const char* srcstr, int len) {
    return looks_like_definition(srcstr, len) ? equsearch_definition(srcstr, len) : 0;
  }

  /// True when a name starts with the byte c: a word starting with it, or
  /// the byte itself, may be replaced. Blanks and tabs never are.
  bool starts_name(char c) const { return stops_[static_cast<unsigned char>(c)]; }
  /// True when no line of `len` bytes can grow past kMaxProcessedLine by
  /// substitution: every text is short enough.
  bool line_stays_short(int len) const {
    return static_cast<std::size_t>(len) * (static_cast<std::size_t>(longest_text_) + 1) <= kMaxProcessedLine;
  }
  /// Steps 1 to 3 of the recognition without the word splitter, so that
  /// most lines are turned away at once: a first word, blanks, a word of
  /// three letters that reads "equ" in any case, and a blank or tab after
  /// it. A line without them is no definition in either pass.
  static bool looks_like_definition(const char* s, int len) {
    if (len == 0 || s[0] == '\n') return false;
    int i = 1;
    if (byte_is(s[0], kWordByte))
      while (i < len && byte_is(s[i], kWordByte)) ++i;
    while (i < len && byte_is(s[i], kBlankByte)) ++i;
    if (len - i < 4) return false;
    return (s[i] | 0x20) == 'e' && (s[i + 1] | 0x20) == 'q' && (s[i + 2] | 0x20) == 'u' &&
           byte_is(s[i + 3], kBlankByte);
  }

  /// The definitions in the order they were made.
  const std::vector<equ_val>& equ_mass() const { return equ_mass_; }
  int equ_count() const { return static_cast<int>(equ_mass_.size()); }

 private:
  const RunState& run_;
  Diagnostics& diag_;
  std::vector<equ_val> equ_mass_;
  // First definition of each name: lookups take the first equal entry.
  NameIndex<int> first_;

  // The same first definitions as the substitution uses them: the name,
  // and the text followed by kReadPast spare bytes, so that it can be
  // copied a block at a time. They are indexed for the word-by-word lookups
  // of equreplace: names of one byte by that byte; longer names by a hash
  // in open addressing, behind a filter of their lengths.
  struct Substitute {
    std::string name;
    std::string padded_text;
    int text_length;
  };
  std::vector<Substitute> substitutes_;
  // A name's length with its first and last eight bytes (see key_of).
  struct NameKey {
    std::uint64_t head, tail;
    std::uint32_t length;
    bool operator==(const NameKey&) const = default;
  };
  static NameKey key_of(const char* s, std::size_t n);
  static std::size_t key_slot(const NameKey& key, int bits);
  struct Slot {
    NameKey key;
    int substitute;  // -1 for an empty slot
  };
  enum : unsigned char { kWordByte = 1, kBlankByte = 2 };  // letters, digits, '_'; blank, tab
  static constexpr std::array<unsigned char, 256> kByteKinds = [] {
    std::array<unsigned char, 256> a{};
    for (int c = 0; c < 256; ++c)
      if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '_') a[c] = kWordByte;
    a[' '] = a['\t'] = kBlankByte;
    return a;
  }();
  static bool byte_is(char c, unsigned char kind) { return kByteKinds[static_cast<unsigned char>(c)] & kind; }
  int equsearch_definition(const char* srcstr, int len);
  int find_long(const char* word, std::size_t n) const;    // n >= 2; a substitute or -1
  int find_longer(const char* word, std::size_t n) const;  // find_long for n > 16
  void index_first(std::string_view name, std::string_view text);
  void index_slot(const Slot& slot);
  template <class Filter>
  LineScan scan_with(const Filter& filter, char* srcstr, int len);
  void substitute(LineText& dststr, const char* srcstr, int len);
  // The copy of a line of len bytes, with its newline, becomes dststr.
  void take_copy(LineText& dststr, int len) {
    converted_.set_size(len + 1);
    dststr.swap(converted_);
  }
  static constexpr int kTurn = 2 * line_copy::kBlock;        // the bytes scan_line takes at a time
  std::array<std::uint32_t, kMaxLine / kTurn + 1> found_{};  // scan_line's candidates, a word per turn
  LineText converted_;                                       // the line with its tabs turned to blanks
  std::array<int, 256> single_ = make_single();              // the substitute of each one-byte name, or -1
  std::array<bool, 256> stops_{};                            // the first bytes of names, blanks left out
  // The same bytes for a first test of many bytes at a time, each row a
  // byte sixteen times: while there are at most four of them, the set
  // itself (its free rows repeat one of its bytes; with no name yet it
  // holds 0xFF alone, which stops_ then turns away); past four, the low end
  // and the span of the range that holds them all.
  static constexpr int kStopSetSize = static_cast<int>(std::tuple_size_v<line_copy::StopBytes>);
  alignas(16) line_copy::StopBytes stop_rows_ = [] {
    line_copy::StopBytes rows;
    for (auto& row : rows) row.fill(0xFF);
    return rows;
  }();
  int stop_count_ = 0;
  unsigned char stop_low_ = 0xFF;
  unsigned char stop_span_ = 0;
  void add_stop(unsigned char c);
  std::uint64_t lengths_ = 0;  // bit min(length, 63) for each name length
  int longest_text_ = 0;       // the longest text of a first definition
  std::vector<Slot> slots_;    // 2^slot_bits_ of them, at most half full
  int slot_bits_ = 0;
  int slots_used_ = 0;
  static std::array<int, 256> make_single() {
    std::array<int, 256> a;
    a.fill(-1);
    return a;
  }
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

template <class Filter>
inline EquTable::LineScan EquTable::scan_with(const Filter& filter, char* srcstr, int len) {
  len = std::min(len, kMaxLine);  // never more: the candidates' words hold no more
  char* const line = converted_.prepare(len + kTurn);
  std::uint32_t* const found = found_.data();
  // The bytes the last turn reads past the line are newlines: no name
  // starts with one, and it is no 'q'.
  static_assert(kReadPast >= 2 * line_copy::kBlock && kTurn == 2 * line_copy::kBlock);
  std::memset(srcstr + len, '\n', 2 * line_copy::kBlock);
  std::uint32_t any = 0, qs = 0;
  for (int base = 0, turn = 0; base < len; base += kTurn, ++turn) {  // two blocks a turn
    const line_copy::BlockMasks low = line_copy::copy_block(filter, srcstr + base, line + base);
    const line_copy::BlockMasks high =
        line_copy::copy_block(filter, srcstr + base + line_copy::kBlock, line + base + line_copy::kBlock);
    const std::uint32_t stops = low.stops | high.stops << line_copy::kBlock;
    const std::uint32_t q = low.qs | high.qs << line_copy::kBlock;
    found[turn] = stops;
    any |= stops;
    qs |= q;
  }
  line[len] = '\n';
  return {any != 0, qs != 0};
}

inline EquTable::LineScan EquTable::scan_line(char* srcstr, int len) {
#if defined(__SSE2__)
  if (stop_count_ <= kStopSetSize) return scan_with(line_copy::StopSet(stop_rows_), srcstr, len);
  return scan_with(line_copy::StopRange(stop_rows_), srcstr, len);
#else
  return scan_with(line_copy::StopTable(stops_), srcstr, len);
#endif
}

}  // namespace tarnel
