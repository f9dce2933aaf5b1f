// Line reading, EQU handling in pass order, and character hand-out with
// push-back.
#include "input/line_reader.h"

#include "driver/diagnostics.h"
#include "input/equ.h"

namespace tarnel {

// Served positions: the characters of mytmpstr, except that with the marker
// the newline's position serves -1 and one more position serves the newline.
void LineReader::set_served_length() {
  const int n = mytmpstr.size();
  myptre = n + (marker_ ? 1 : 0);
  plain_end_ = marker_ ? n - 1 : n;
}

inline bool LineReader::read_line() {  // inline: next_slow is its one caller
  for (;;) {
    ++source_.src_line;
    myptrb = myptre = plain_end_ = 0;
    marker_ = false;
    SourceFile& file = *source_.src_file;
    myptre = file.read_line(mytmpstr2, kRawLineSize);
    if (myptre == 0) return false;
    if (mytmpstr2[myptre - 1] != '\n') {
      if (myptre == kRawLineSize) {
        file.get();  // the character after a full buffer is dropped
        diag_.yyerror("Too long string");
      } else {
        marker_ = true;  // the file ended after the line's last character
      }
    }
    // The line's only newline, if any, is its last byte.
    const int text = mytmpstr2[myptre - 1] == '\n' ? myptre - 1 : myptre;
    int definition;
    if (run_.pass == 1) {
      equ_.replace_text(mytmpstr, mytmpstr2, text);
      definition = equ_.equsearch(mytmpstr.data(), mytmpstr.size());
    } else {
      definition = equ_.equsearch(mytmpstr2, myptre);
      if (!definition) equ_.replace_text(mytmpstr, mytmpstr2, text);
    }
    if (!definition) {
      set_served_length();
      return true;
    }
  }
}

int LineReader::next_slow() {
  if (myptrb == myptre) {
    if (!read_line()) {
      myptrb = myptre = plain_end_ = 0;
      return kEndOfFile;
    }
    if (myptrb < plain_end_) return static_cast<unsigned char>(mytmpstr[myptrb++]);
  }
  if (myptrb < myptre) {
    const int pos = myptrb++;
    if (marker_ && pos == plain_end_) return kEndOfFile;
    if (marker_ && pos == plain_end_ + 1) return '\n';
    return static_cast<unsigned char>(mytmpstr[pos]);
  }
  diag_.yyerror("Internal err1");
  return kEndOfFile;
}

int LineReader::myungetc(int ch) {
  if (--myptrb < 0) throw Fatal{"Internal Err2\n"};
  // The marker and the newline after it are no characters of the text.
  if (!(marker_ && myptrb >= plain_end_)) mytmpstr[myptrb] = static_cast<char>(ch);
  return ch;
}

}  // namespace tarnel
