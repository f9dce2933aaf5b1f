// Line reading, EQU handling in pass order, and character hand-out with
// push-back.
#include "input/line_reader.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/messages.h"
#include "input/equ.h"
#include "input/line_rebuilder.h"

namespace tarnel {

// The positions of the line in mytmpstr: one for each of its characters;
// with the marker, the newline's position hands out -1 and one more
// position hands out the newline.
void LineReader::set_line_end() {
  const int n = mytmpstr.size();
  myptre = n + (marker_ ? 1 : 0);
  text_end_ = marker_ ? n - 1 : n;
}

// The positions keep handing out the last line until a new one is ready: a
// message given while reading shows the last processed line.
bool LineReader::read_line() {
  for (;;) {
    ++source_.src_line;
    ++source_.changes;
    marker_ = false;
    SourceFile& file = *source_.src_file;
    char* const mytmpstr2 = raw_;
    const int n = file.read_line(mytmpstr2, kRawLineSize);
    if (n == 0) return false;
    if (mytmpstr2[n - 1] != '\n') {
      if (n == kRawLineSize) {
        const int dropped = file.get();  // the character after a full buffer is dropped
        diag_.yyerror(msg::kTooLongString);
        if (dropped != '\n' && dropped != kEndOfFile) {  // the next line goes on with this one
          ++source_.continued_lines;
          source_.split_line = source_.src_line;
        }
      } else {
        marker_ = true;  // the file ended after the line's last character
      }
    }
    // The line's only newline, if any, is its last byte.
    const int text = mytmpstr2[n - 1] == '\n' ? n - 1 : n;
    const bool may_defer = (mytmpstr2[0] == ';' || mytmpstr2[0] == '/') && at_token_ && text < n;
    // A deferred line is no definition in either pass.
    if (may_defer && defer_comment_line(mytmpstr2, text)) return true;
    const EquTable::LineScan scan = equ_.scan_line(mytmpstr2, text);
    int definition = 0;
    if (run_.pass == 1) {
      equ_.finish_line(new_line(), mytmpstr2, text, scan);
      // A definition holds a 'q', in the raw line or in a replaced name's
      // text; only a definition adds a name.
      int known = 0;
      if (scan.holds_q || scan.may_hold_names) {
        known = equ_.names().count();
        definition = equ_.equsearch(mytmpstr.data(), mytmpstr.size());
      }
      if (watch_ && (scan.holds_q || definition)) [[unlikely]]
        note_pass_two(mytmpstr2, n, scan.holds_q, definition, known);
    } else {
      if (scan.holds_q) definition = equ_.equsearch(mytmpstr2, n);
      if (!definition) equ_.finish_line(new_line(), mytmpstr2, text, scan);
    }
    if (!definition) {
      myptrb = 0;
      set_line_end();
      note_line_shown();
      return true;
    }
  }
}

// Pass 2 checks the raw line for a definition where pass 1 checks the
// processed one; and a name added now may change how any line before reads.
void LineReader::note_pass_two(const char* raw, int n, bool holds_q, int definition, int known) {
  if (equ_.names().count() != known) differs_ = true;
  const EquTable::Verdict second = holds_q ? EquTable::pass_two_verdict(raw, n) : EquTable::kNoDefinition;
  if (second == EquTable::kNoText || (second == EquTable::kDefinition) != (definition != 0)) differs_ = true;
}

std::string_view LineReader::peek_line(LineText& scratch) {
  if (!deferred_) return mytmpstr.view();
  char raw[kRawRoom];  // the scan writes past the text: the deferred line stays as it is
  std::memcpy(raw, deferred_raw_, sizeof raw);
  equ_.replace_text(scratch, raw, deferred_length_);
  return scratch.view();
}

// A line that starts with ';' or "//" and ends with a newline, read at the
// start of a token: the scanner will take it all as a comment, looking at
// nothing after the comment's start. Such a line is handed out as that
// start and the newline, and its processed text is built when it is needed
// whole. That holds while the processed line starts the same way (';' and
// '/' are no names), is no definition in this pass, and cannot outgrow the
// line limit (which would end the run when the line is read).
bool LineReader::defer_comment_line(char* raw, int text) {
  if (!equ_.line_stays_short(text)) return false;
  const EquNames& names = equ_.names();
  int start;  // the comment's first bytes
  if (raw[0] == ';') {
    if (names.starts_name(';')) return false;
    // The definition check reads the word after the ';' and its blanks,
    // and the byte after that word's third; none of them may be replaced,
    // so that raw and processed line agree there. The ';' is no word: the
    // check skips it and the blanks, as here, and reads the word at j.
    int j = 1;
    while (j < text && is_blank_char(raw[j])) ++j;
    if (EquTable::equ_at(raw, j, text + 1)) return false;
    for (int k = j; k < j + 4 && k < text; ++k)
      if (names.starts_name(raw[k])) return false;
    start = 1;
  } else if (raw[0] == '/' && raw[1] == '/' && !names.starts_name('/')) {
    start = 2;  // the definition check stops at the second '/'
  } else {
    return false;
  }
  LineText& line = new_line();
  char* const shown = line.prepare(start + 1 + LineText::kBlock);
  std::memcpy(shown, raw, static_cast<std::size_t>(start));
  shown[start] = '\n';
  line.set_size(start + 1);
  deferred_raw_ = raw;  // kept where it was read: the next line goes to the other buffer
  raw_ = raw == raw_lines_[0] ? raw_lines_[1] : raw_lines_[0];
  deferred_length_ = text;
  deferred_ = true;
  myptrb = 0;
  set_line_end();
  note_line_shown();
  return true;
}

// The deferred line's processed text, in place of its start; what has been
// handed out of it stays handed out.
void LineReader::build_deferred() {
  deferred_ = false;
  const bool used_up = myptrb == myptre;
  equ_.replace_text(mytmpstr, deferred_raw_, deferred_length_);
  set_line_end();
  if (used_up) myptrb = myptre;
}

int LineReader::next_slow() {
  if (myptrb == myptre) {
    if (!read_line()) {
      myptrb = myptre = text_end_ = 0;
      return kEndOfFile;
    }
    if (myptrb < text_end_) return static_cast<unsigned char>(mytmpstr[myptrb++]);
  }
  if (myptrb < myptre) {
    const int pos = myptrb++;
    if (marker_ && pos == text_end_) return kEndOfFile;
    if (marker_ && pos == text_end_ + 1) return '\n';
    return static_cast<unsigned char>(mytmpstr[pos]);
  }
  diag_.yyerror(msg::kInternalErr1);
  return kEndOfFile;
}

int LineReader::myungetc(int ch) {
  LineText& line = whole_line();
  if (--myptrb < 0) throw Fatal{msg::kInternalErr2};
  // The marker and the newline after it are no characters of the text.
  if (!(marker_ && myptrb >= text_end_)) line[myptrb] = static_cast<char>(ch);
  return ch;
}

// A line built again: the file read on, or anew, up to it.
std::string_view LineRebuilder::line(const std::string& name, int number) {
  if (file_ && name == name_ && number == built_) return shown_.view();
  if (!file_ || name != name_ || number <= lines_read_) {
    file_ = provider_.open(name);
    name_ = name;
    lines_read_ = built_ = 0;
  }
  if (!file_ || number < 1) return {};
  int n = 0;
  while (lines_read_ < number) {
    n = file_->read_line(raw_, LineReader::kRawLineSize);
    ++lines_read_;
    if (n == 0) {
      file_.reset();
      return {};
    }
  }
  equ_.equreplace(shown_, raw_, n);
  built_ = number;
  return shown_.view();
}

}  // namespace tarnel
