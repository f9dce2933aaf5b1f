// EQU text substitution: recognises definition lines (NAME EQU text) and
// replaces every word equal to a defined name by its text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/run_state.h"
#include "input/char_class.h"
#include "input/equ_names.h"
#include "input/line_copy.h"
#include "input/line_text.h"

namespace tarnel {

class Diagnostics;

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
  /// equreplace for a line of `len` bytes that holds no newline. It leaves
  /// the notes of scan_line alone: it may come between scan_line and
  /// finish_line.
  void replace_text(LineText& dststr, char* srcstr, int len) {
    finish_with(aside_notes_, dststr, srcstr, len, scan_with(aside_notes_, srcstr, len));
  }

  /// replace_text in two steps, so that a line can be looked at between
  /// them: scan_line copies the line with its tabs turned to blanks and
  /// notes where a name may start; finish_line builds the processed line
  /// from them. The bytes after the line become newlines, kReadPast of them.
  struct LineScan {
    bool may_hold_names;  // some byte of the line may start a name
    bool holds_q;         // a 'q' or 'Q', which the EQU of every definition has
  };
  LineScan scan_line(char* srcstr, int len) { return scan_with(line_notes_, srcstr, len); }
  void finish_line(LineText& dststr, const char* srcstr, int len, const LineScan& scan) {
    finish_with(line_notes_, dststr, srcstr, len, scan);
  }

  /// 1 when the line is an EQU definition (recorded in pass 1), else 0.
  int equsearch(const char* srcstr, int len) {
    return looks_like_definition(srcstr, len) ? equsearch_definition(srcstr, len) : 0;
  }

  /// What pass 2 makes of a raw line of `len` bytes, told without a
  /// message: kNoDefinition, kDefinition, or kNoText (a definition without
  /// its text, which pass 2 reports and then reads as a line).
  enum Verdict { kNoDefinition, kDefinition, kNoText };
  static Verdict pass_two_verdict(const char* srcstr, int len) {
    if (!looks_like_definition(srcstr, len)) return kNoDefinition;
    std::string_view name, text;
    return split_definition(srcstr, len, name, text);
  }

  /// The names substitution replaces: the first definition of each.
  const EquNames& names() const { return names_; }
  /// True when no line of `len` bytes can grow past kMaxProcessedLine by
  /// substitution: every text is short enough.
  bool line_stays_short(int len) const {
    return static_cast<std::size_t>(len) * (static_cast<std::size_t>(names_.longest_text()) + 1) <= kMaxProcessedLine;
  }
  /// The start every definition line has, tested without the word splitter
  /// so that most lines are turned away at once: a first word, any blanks,
  /// a word of three letters that reads "equ" in any case, and a blank or
  /// tab after it. A line that starts otherwise is no definition in either
  /// pass; one that starts so may still be none.
  static bool looks_like_definition(const char* s, int len) {
    if (len == 0 || s[0] == '\n') return false;
    int i = 1;
    if (is_word_char(s[0]))
      while (i < len && is_word_char(s[i])) ++i;
    while (i < len && is_blank_char(s[i])) ++i;
    return equ_at(s, i, len);
  }
  /// The test looks_like_definition ends with, on the bytes from `i` on of
  /// the `len` bytes at s: "equ" in any case, then a blank or tab.
  static bool equ_at(const char* s, int i, int len) {
    if (len - i < 4) return false;
    return (s[i] | 0x20) == 'e' && (s[i + 1] | 0x20) == 'q' && (s[i + 2] | 0x20) == 'u' && is_blank_char(s[i + 3]);
  }

 private:
  // What a scan notes for the building of the processed line: the line
  // with its tabs turned to blanks, and the bytes where a name may start, a
  // bit a byte. The line is taken two blocks, 32 bytes, at a time, and each
  // word of name_starts holds the bits of two blocks.
  static constexpr int kTwoBlocks = 2 * line_copy::kBlock;
  struct ScanNotes {
    LineText converted;
    std::array<std::uint32_t, kMaxLine / kTwoBlocks + 1> name_starts{};
  };

  int equsearch_definition(const char* srcstr, int len);
  // The name and text of a definition line, as the word splitter reads it.
  static Verdict split_definition(const char* srcstr, int len, std::string_view& name, std::string_view& text);
  LineScan scan_with(ScanNotes& notes, char* srcstr, int len);
  template <class FirstByteTest>
  LineScan scan_by(const FirstByteTest& test, ScanNotes& notes, char* srcstr, int len);
  void finish_with(ScanNotes& notes, LineText& dststr, const char* srcstr, int len, const LineScan& scan) {
    if (scan.may_hold_names)
      substitute(notes, dststr, srcstr, len);
    else
      take_copy(notes, dststr, len);
  }
  void substitute(ScanNotes& notes, LineText& dststr, const char* srcstr, int len);
  // The copy of a line of len bytes, with its newline, becomes dststr.
  static void take_copy(ScanNotes& notes, LineText& dststr, int len) {
    notes.converted.set_size(len + 1);
    dststr.swap(notes.converted);
  }

  const RunState& run_;
  Diagnostics& diag_;
  EquNames names_;
  ScanNotes line_notes_;   // scan_line's, for finish_line
  ScanNotes aside_notes_;  // replace_text's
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

template <class FirstByteTest>
inline EquTable::LineScan EquTable::scan_by(const FirstByteTest& test, ScanNotes& notes, char* srcstr, int len) {
  len = std::min(len, kMaxLine);  // never more: name_starts holds no more
  char* const line = notes.converted.prepare(len + kTwoBlocks);
  std::uint32_t* const starts = notes.name_starts.data();
  // The bytes the last two blocks read past the line are newlines: no name
  // starts with one, and it is no 'q'.
  static_assert(kReadPast >= kTwoBlocks);
  std::memset(srcstr + len, '\n', kTwoBlocks);
  std::uint32_t any = 0, qs = 0;
  for (int base = 0, pair = 0; base < len; base += kTwoBlocks, ++pair) {
    const line_copy::BlockMasks low = line_copy::copy_block(test, srcstr + base, line + base);
    const line_copy::BlockMasks high =
        line_copy::copy_block(test, srcstr + base + line_copy::kBlock, line + base + line_copy::kBlock);
    const std::uint32_t found = low.name_starts | high.name_starts << line_copy::kBlock;
    starts[pair] = found;
    any |= found;
    qs |= low.qs | high.qs << line_copy::kBlock;
  }
  line[len] = '\n';
  return {any != 0, qs != 0};
}

inline EquTable::LineScan EquTable::scan_with(ScanNotes& notes, char* srcstr, int len) {
#if defined(__SSE2__)
  switch (names_.first_byte_test()) {
    case EquNames::FirstByteTest::kFewBytes:
      return scan_by(names_.few_bytes(), notes, srcstr, len);
    case EquNames::FirstByteTest::kByteRange:
      break;
  }
  return scan_by(names_.byte_range(), notes, srcstr, len);
#else
  return scan_by(names_.each_byte(), notes, srcstr, len);
#endif
}

}  // namespace tarnel
