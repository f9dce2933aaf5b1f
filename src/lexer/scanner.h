// Turns processed source lines into tokens; the parser pulls one token at a
// time, with its value in yylval and the text of strings in yystring.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/run_state.h"

namespace tarnel {

class Diagnostics;
class IncludeStack;
class LineReader;
struct ReservedSlot;

/// How the scanner takes its tokens. A run takes the common ones from the
/// line in place; tests also run with every token read a character at a
/// time by the character rules, the rules the in-place paths must agree with.
enum class ScanPaths { kInPlace, kCharacterRulesOnly };

class Scanner {
 public:
  static constexpr int kStringSize = 128;  // yystring holds 127 characters
  static constexpr int kIdentSize = 80;    // names hold 79 characters

  Scanner(const RunState& run, LineReader& reader, IncludeStack& includes, Diagnostics& diag,
          ScanPaths paths = ScanPaths::kInPlace);

  /// The next token number; 0 at the end of the input.
  int yylex();

  /// Value of a hexadecimal digit character, or -1 (also for -1).
  static int mydigconv(int c);

  /// The text of the last STRING token (it may hold any byte, NUL included).
  std::string_view string_text() const { return {yystring, static_cast<std::size_t>(yystring_len)}; }
  /// The name of the last LABEL token, whether or not it went to yystring.
  std::string_view label_text() const { return label_text_; }

  std::int16_t yylval = 0;
  char yystring[kStringSize] = {};
  int yystring_len = 0;
  int prevtoken = 0;
  int cflag = 0;

 private:
  template <bool kLineStart>
  [[gnu::always_inline]] inline int token_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int token_at_line_start();
  [[gnu::always_inline]] inline int name_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int name_in_place_out_of_line(const char* p, int at, int avail);
  [[gnu::noinline]] int number_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int slash_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int token_after_block_comment(int at);
  [[gnu::noinline]] int by_character_rules(int at);
  int character_rules(int c);
  int mydigiscan(int c);
  int leading_zero();
  int string_rule(int delimiter);
  int identifier_rule(int c);
  int name_token(const ReservedSlot* word, int next);
  int dot_rule();
  int shift_rule(int c);
  bool block_comment();  // false when the input ended inside it
  int line_comment();
  int collect(int c, bool underscore);

  const RunState& run_;
  LineReader& reader_;
  IncludeStack& includes_;
  Diagnostics& diag_;
  const unsigned char* start_kinds_;  // what each first character of a token tells the in-place paths
  char ident[kIdentSize] = {};
  int ident_len = 0;
  std::string_view label_text_;
};

}  // namespace tarnel
