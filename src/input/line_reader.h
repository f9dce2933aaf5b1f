// Reads the current source file a line at a time, passes each line through
// EQU handling and hands out the processed line a character at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/run_state.h"
#include "input/equ.h"
#include "input/source_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnel {

inline constexpr int kEndOfFile = -1;

/// Where the shown line comes from while pass 2 takes its tokens from the
/// record of pass 1 instead of the text (see Scanner).
class ReplayedLines {
 public:
  /// The processed line as the reading would show it now.
  virtual std::string_view shown_line() = 0;
  /// The positions handed out of it, as read_offset would tell.
  virtual int shown_offset() const = 0;

 protected:
  ~ReplayedLines() = default;
};

class LineReader {
 public:
  static constexpr int kRawLineSize = 256;
  static_assert(kRawLineSize <= EquTable::kMaxLine);

  LineReader(const RunState& run, CurrentSource& source, EquTable& equ, Diagnostics& diag)
      : run_(run), source_(source), equ_(equ), diag_(diag) {
    diag.attach(place_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// The next character of the source (0..255), or -1 at the end of the file.
  int myfgetc() {
    if (myptrb < text_end_) return static_cast<unsigned char>(mytmpstr[myptrb++]);
    return next_slow();
  }

  /// Steps back one position and stores `ch` there, so that the next
  /// myfgetc returns it; pushing back past the line's start is fatal.
  int myungetc(int ch);

  /// Hands out the rest of the line at once, up to its newline (and the
  /// end-of-file marker before it); false when nothing was left of it.
  bool skip_line() {
    if (myptrb >= myptre) return false;
    myptrb = myptre;
    return true;
  }

  /// Hands out the characters of the line's text up to the first `c` and
  /// it; false, with all of the text handed out, when there is none.
  bool skip_past(char c) {
    if (myptrb >= text_end_) return false;
    const char* from = mytmpstr.data() + myptrb;
    const int n = text_end_ - myptrb;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the line's buffer holds LineText::kBlock
    // bytes past its text.
    const __m128i wanted = _mm_set1_epi8(c);
    for (int i = 0; i < n; i += LineText::kBlock) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
      if (hits != 0) {
        const int at = i + std::countr_zero(hits);
        if (at >= n) break;
        myptrb += at + 1;
        return true;
      }
    }
    myptrb = text_end_;
    return false;
#else
    const void* hit = std::memchr(from, c, n);
    if (!hit) {
      myptrb = text_end_;
      return false;
    }
    myptrb += static_cast<int>(static_cast<const char*>(hit) - from) + 1;
    return true;
#endif
  }

  /// The characters of the line's text still to be handed out, left in
  /// place: `n` of them, never the end-of-file marker or what follows it.
  /// When n > 0 the bytes from there on end with the line's newline (the
  /// text's last character, or the one handed out after the marker), so a
  /// scan for any run of characters that excludes it stops inside the line;
  /// and eight bytes may be read from any position before that newline.
  const char* rest_of_line(int& n) const {
    n = myptrb < text_end_ ? text_end_ - myptrb : 0;
    return mytmpstr.data() + myptrb;
  }
  /// Hands out at once `n` of the characters rest_of_line showed.
  void advance(int n) { myptrb += n; }

  /// At the start of a token, when rest_of_line shows nothing: reads the next
  /// line now, as the next myfgetc would, and hands out nothing of it (1);
  /// 0 when the file has ended, as myfgetc would report it; -1, nothing
  /// done, when the line still has positions to hand out (the end-of-file
  /// marker and its newline). A line read here that is only a comment may
  /// be handed out as the comment's start alone (see defer_comment_line).
  int next_line_at_token() {
    if (myptrb != myptre) return -1;
    at_token_ = true;
    const bool read = read_line();
    at_token_ = false;
    if (read) return 1;
    myptrb = myptre = text_end_ = 0;
    return 0;
  }

  /// The processed line as diagnostics show it and the listing prints it:
  /// whole, NUL bytes and its newline included.
  std::string_view line() {
    if (replayed_) [[unlikely]]
      return replayed_->shown_line();
    return whole_line().view();
  }

  /// How many positions of the processed line have been handed out.
  int read_offset() const {
    if (replayed_) [[unlikely]]
      return replayed_->shown_offset();
    return myptrb;
  }

  /// From now on (until null) the shown line and its offset come from
  /// `from`; nothing is read.
  void replay_lines(ReplayedLines* from) { replayed_ = from; }

  /// True when every position of the line has been handed out: the next
  /// character read starts a new line.
  bool line_used_up() const { return myptrb == myptre; }
  /// Counts the lines handed out: it changes whenever a new line is shown.
  std::uint32_t line_serial() const { return line_serial_; }
  /// True when the shown line is the line src_line of the current file.
  bool shown_is_current() const {
    return shown_line_number_ == source_.src_line && shown_file_id_ == source_.file_id;
  }
  /// The shown line, built in `scratch` when it is deferred, with nothing
  /// of the reading changed; and what read_offset will tell once the line
  /// has been shown (a deferred line handed out whole counts whole).
  std::string_view peek_line(LineText& scratch);
  int settled_offset(int peeked_size) const { return deferred_ && myptrb == myptre ? peeked_size : myptrb; }

  /// While set in pass 1, notes each line that pass 2 would read otherwise
  /// than pass 1 does: a definition that adds a name (every line before it
  /// may read otherwise), or a line whose definition check of pass 2 (on
  /// the raw line) tells otherwise or reports. take_difference tells
  /// whether one was noted since the last call.
  void watch_pass_two(bool on) {
    watch_ = on;
    differs_ = false;
  }
  bool differs() const { return differs_; }
  bool take_difference() {
    const bool was = differs_;
    differs_ = false;
    return was;
  }

  CurrentSource& source() { return source_; }
  EquTable& equ() { return equ_; }

 private:
  int next_slow();
  bool read_line();
  void set_line_end();
  bool defer_comment_line(char* raw, int text);
  void build_deferred();
  void note_line_shown() {
    ++line_serial_;
    shown_line_number_ = source_.src_line;
    shown_file_id_ = source_.file_id;
  }
  [[gnu::cold, gnu::noinline]] void note_pass_two(const char* raw, int n, bool holds_q, int definition, int known);

  // mytmpstr is the processed line, but for one case: a comment line read
  // at the start of a token may be deferred (see defer_comment_line). It
  // then holds only the comment's start and the newline, and deferred_raw_
  // the raw text that the processed line is built from. The characters
  // handed out, and all that rest_of_line shows, are the same either way, so
  // handing them out reads mytmpstr directly. Anything else takes the line
  // through whole_line(), which builds a deferred line first; a new line is
  // written through new_line(), which gives a deferred one up.
  LineText& whole_line() {
    if (deferred_) build_deferred();
    return mytmpstr;
  }
  LineText& new_line() {
    deferred_ = false;
    return mytmpstr;
  }

  const RunState& run_;
  CurrentSource& source_;
  EquTable& equ_;
  Diagnostics& diag_;

  // The raw lines, with the room past them that the block copies and scans
  // use: the next line is read into raw_, and a deferred line keeps the one
  // it was read into (raw_ then goes to the other).
  static constexpr int kRawRoom = kRawLineSize + std::max(EquTable::kReadPast, SourceFile::kWritePast);
  char raw_lines_[2][kRawRoom] = {};
  char* raw_ = raw_lines_[0];
  LineText mytmpstr;  // the processed line, held whole (but see whole_line)
  int myptrb = 0;     // next position to hand out
  int myptre = 0;     // end of the positions to hand out
  // A last line without a newline: the end-of-file marker is handed out
  // just before the line's newline, but never becomes part of its text.
  bool marker_ = false;
  int text_end_ = 0;       // positions below this hand out mytmpstr's characters
  bool at_token_ = false;  // read_line is reading for next_line_at_token
  bool deferred_ = false;
  int deferred_length_ = 0;
  char* deferred_raw_ = raw_lines_[1];
  std::uint32_t line_serial_ = 0;
  int shown_line_number_ = -1;
  unsigned shown_file_id_ = 0;
  bool watch_ = false;
  bool differs_ = false;
  ReplayedLines* replayed_ = nullptr;

  // Diagnostics learn the current file, line and processed line from the
  // reader, which owns them. Kept last, away from the members read per
  // character.
  struct Place final : SourcePlace {
    explicit Place(LineReader& reader) : reader(reader) {}
    std::string_view file_name() const override { return reader.source_.src_file_name; }
    int line_number() const override { return reader.source_.src_line; }
    std::string_view shown_line() override { return reader.line(); }
    LineReader& reader;
  };
  Place place_{*this};
};

}  // namespace tarnel
