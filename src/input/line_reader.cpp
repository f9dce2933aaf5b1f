// Line reading, EQU handling in pass order, and character hand-out with
// push-back.
#include "input/line_reader.h"

#include "driver/diagnostics.h"
#include "input/equ.h"

namespace tarnel {

// Served positions: the characters of mytmpstr, except that with the marker
// the newline's position serves -1 and one more position serves the newline.
void LineReader::set_served_length() {
  const int n = static_cast<int>(mytmpstr.size());
  myptre = n + (marker_ ? 1 : 0);
  plain_end_ = marker_ ? n - 1 : n;
}

bool LineReader::read_line() {
  for (;;) {
    ++source_.src_line;
    myptrb = myptre = plain_end_ = 0;
    marker_ = false;
    SourceFile& file = *source_.src_file;
    for (;;) {
      int c = file.get();
      if (myptre == kRawLineSize) {
        diag_.yyerror("Too long string");  // the character just read is dropped
        break;
      }
      if (c == kEndOfFile) {
        if (myptre == 0) return false;
        marker_ = true;
        break;
      }
      mytmpstr2[myptre++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    int definition;
    if (run_.pass == 1) {
      equ_.equreplace(mytmpstr, mytmpstr2, myptre);
      definition = equ_.equsearch(mytmpstr.data(), static_cast<int>(mytmpstr.size()));
    } else {
      definition = equ_.equsearch(mytmpstr2, myptre);
      if (!definition) equ_.equreplace(mytmpstr, mytmpstr2, myptre);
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
