// The raw text of a source as the checker reads it: lines as the assembler
// counts them, and the tokens of each line as the assembler's scanner would
// split the raw text (comments, strings, names, numbers, punctuation), with
// their columns.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel::check {

/// A file's text cut into lines: at each newline, up to a byte 0x1A, a
/// carriage return before a newline left out.
class SourceText {
 public:
  explicit SourceText(std::string bytes);
  int line_count() const { return static_cast<int>(lines_.size()); }
  /// Line n (1-based) without its newline; empty past the end.
  std::string_view line(int n) const;

 private:
  std::string bytes_;
  std::vector<std::pair<std::size_t, std::size_t>> lines_;  // start and length in bytes_, which may move
};

struct Token {
  enum Kind {
    word,       // a name: letters, digits, '_', starting with a letter or '_'
    number,     // a literal: starting with a digit, its letters and digits
    string,     // a quoted string's text on this line (`text` without the quotes)
    directive,  // '.' and the name after it, where a '.' opens a directive
    punct,      // any other character ("<<" and ">>" as one)
  };
  Kind kind;
  int column;  // 1-based; for a string, its opening quote (or 1 when it goes on from the line before)
  std::string_view text;
};

/// The scanner's state between lines: inside a block comment or a string.
struct ScanState {
  bool in_comment = false;
  char quote = 0;  // the delimiter of the string that goes on, or 0
};

/// The tokens of `line`, comments left out; `state` carries from one line
/// to the next. A '.' opens a directive before the line's first reserved
/// word (and after a block comment), as the scanner's dot rule has it.
std::vector<Token> tokenize(std::string_view line, ScanState& state);

/// The column where the code of `line` ends, its comment and trailing
/// blanks left out (1-based, one past the last character of code).
int code_end(std::string_view line);

}  // namespace tarnel::check
