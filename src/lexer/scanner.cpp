// The token scanner: blanks, comments, strings, number literals, names,
// reserved words, the dot directive and the shift operators.
#include "lexer/scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/diagnostics.h"
#include "base/messages.h"
#include "input/char_class.h"
#include "input/include_stack.h"
#include "input/line_reader.h"
#include "lexer/reserved.h"
#include "lexer/tokens.h"

namespace tarnel {
namespace {

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What the first character of a token tells the fast path of yylex.
enum : unsigned char {
  kSlowStart,   // everything the character rules below take care of
  kSingle,      // a token of its own character, read and done
  kNameStart,   // a letter or '_'
  kDigitStart,  // '1' to '9'
  kNewline,
  kBlank,
  kLineComment,   // ';'
  kBlockComment,  // '{'
  kSlash,         // '/', or "//" starting a comment
};

constexpr std::array<unsigned char, 256> kStart = [] {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c) a[c] = kSingle;
  for (const char c : {'\t', '{', ';', '/', '"', '\'', '0', '.', '<', '>', '\0'})
    a[static_cast<unsigned char>(c)] = kSlowStart;
  for (int c = 0; c < 256; ++c) {
    if (is_letter(c) || c == '_') a[c] = kNameStart;
    if (c >= '1' && c <= '9') a[c] = kDigitStart;
  }
  a['\n'] = kNewline;
  a[' '] = kBlank;
  a[';'] = kLineComment;
  a['{'] = kBlockComment;
  a['/'] = kSlash;
  return a;
}();

// Copies a name of n <= kIdentSize bytes sixteen at a time, inline: both
// ends hold whole blocks (the buffers and the line's room past its end).
void copy_name(char* to, const char* from, int n) {
  static_assert(Scanner::kIdentSize % 16 == 0 && Scanner::kStringSize >= Scanner::kIdentSize);
  for (int k = 0; k < n; k += 16) std::memcpy(to + k, from + k, 16);
}

// Hexadecimal digit values, 0xFF for any other byte.
constexpr std::array<unsigned char, 256> kDigitValue = [] {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c) a[c] = 0xFF;
  for (int c = '0'; c <= '9'; ++c) a[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) a[c] = a[c - 'a' + 'A'] = static_cast<unsigned char>(c - 'a' + 10);
  return a;
}();

}  // namespace

int Scanner::mydigconv(int c) {
  if (c < 0 || c > 255 || kDigitValue[static_cast<unsigned>(c)] == 0xFF) return -1;
  return kDigitValue[static_cast<unsigned>(c)];
}

// The common tokens are taken from the processed line in place: the blanks
// before them, names, numbers that start with 1 to 9, single characters and
// the starts of comments, when they end before the line's last plain
// character. The text ends with a newline, which stops every run. Whatever
// else the line holds, and every token that could report an error or reach
// the end-of-file marker, goes through the character rules, one character
// at a time. yylex takes the tokens inside a line and keeps to few
// registers, the parse loop taking it in; names and numbers go on in
// functions of their own, and the start of a line and everything else in
// next_token, which starts the token over.
int Scanner::yylex() {
  yylval = 0;
  int avail;
  const char* const p = reader_.plain_rest(avail);
  if (avail > 0) {
    int i = 0;
    while (p[i] == ' ') ++i;
    if (i < avail) {
      const unsigned char c = static_cast<unsigned char>(p[i]);
      switch (kStart[c]) {
        case kSingle:
          reader_.advance(i + 1);
          return c;
        case kNewline:
          reader_.advance(i + 1);
          prevtoken = 0;
          return EOL;
        case kNameStart:
          return name_or_next(p, i, avail);
        case kDigitStart:
          return number_or_next(p, i, avail);
        case kLineComment:
          reader_.advance(i + 1);
          return line_comment();
        case kSlowStart:
        case kBlank:
        case kBlockComment:
        case kSlash:
          break;
        default:
          __builtin_unreachable();  // kStart holds the kinds above only
      }
    }
  }
  return next_token();
}

int Scanner::name_or_next(const char* p, int at, int avail) {
  const int token = name_in_place(p, at, avail);
  return token >= 0 ? token : next_token();
}

int Scanner::number_or_next(const char* p, int at, int avail) {
  const int token = number_in_place(p, at, avail);
  return token >= 0 ? token : next_token();
}

int Scanner::next_token() {
  for (;;) {
    int avail;
    const char* p = reader_.plain_rest(avail);
    if (avail == 0) {  // the line is used up: the next one is read now
      const int line = reader_.next_line_at_token();
      if (line == 0) return character_rules(kEndOfFile);
      if (line < 0) return character_rules(reader_.myfgetc());
      p = reader_.plain_rest(avail);
    }
    int i = 0;
    if (p[0] == ' ' && p[1] == ' ') {  // an indent of blanks: eight at a time
      std::uint64_t eight;
      for (std::memcpy(&eight, p, 8); eight == 0x2020202020202020ull; std::memcpy(&eight, p + i, 8)) i += 8;
    }
    while (p[i] == ' ') ++i;
    if (i >= avail) {
      reader_.advance(avail);
      return character_rules(reader_.myfgetc());
    }
    const unsigned char c = static_cast<unsigned char>(p[i]);
    switch (kStart[c]) {
      case kSingle:
        reader_.advance(i + 1);
        return c;
      case kNewline:
        reader_.advance(i + 1);
        prevtoken = 0;
        return EOL;
      case kNameStart: {
        const int token = name_in_place(p, i, avail);
        if (token >= 0) return token;
        break;
      }
      case kDigitStart: {
        const int token = number_in_place(p, i, avail);
        if (token >= 0) return token;
        break;
      }
      case kLineComment:
        reader_.advance(i + 1);
        return line_comment();
      case kBlockComment:
        reader_.advance(i + 1);
        if (!block_comment()) return END_OF_INPUT;
        continue;
      case kSlash:
        if (i + 1 >= avail) break;
        if (p[i + 1] == '/') {
          reader_.advance(i + 2);
          return line_comment();
        }
        reader_.advance(i + 1);
        return '/';
      case kSlowStart:
      case kBlank:  // not after the blanks above
        break;
      default:
        __builtin_unreachable();  // kStart holds the kinds above only
    }
    reader_.advance(i);
    return character_rules(reader_.myfgetc());
  }
}

// The rules by the first character, for a token whose first character `c`
// has been read.
int Scanner::character_rules(int c) {
  for (;; c = reader_.myfgetc()) {
    switch (c) {
      case ' ':
      case '\t':
        continue;
      case '\n':
        prevtoken = 0;
        return EOL;
      case kEndOfFile:
        prevtoken = 0;
        if (cflag == 0) {
          cflag = 1;
          return EOL;
        }
        cflag = 0;
        if (includes_.change_src_file(nullptr) != 0) return END_OF_INPUT;
        continue;
      case '{':
        if (!block_comment()) return END_OF_INPUT;
        continue;
      case ';':
        return line_comment();
      case '/': {
        int next = reader_.myfgetc();
        if (next == '/') return line_comment();
        reader_.myungetc(next);
        return '/';
      }
      case '"':
      case '\'':
        return string_rule(c);
      case '0':
        return leading_zero();
      case '.':
        return dot_rule();
      case '<':
      case '>':
        return shift_rule(c);
      case '\0':
        return STRAY_NUL;
      default:
        if (c >= '1' && c <= '9') {
          yylval = static_cast<std::int16_t>(mydigiscan(c));
          return NUMBER;
        }
        if (is_letter(c) || c == '_') return identifier_rule(c);
        return c;
    }
  }
}

// A name at p + at, where the plain text from p on holds `avail`
// characters: its token, or -1 (nothing taken) when the name or the blanks
// after it run to the end of the plain text. Like identifier_rule, the
// character after the blanks stays.
int Scanner::name_in_place(const char* p, int at, int avail) {
  const char* const s = p + at;
  int n = 1;
  while (is_word_char(s[n])) ++n;
  int after = n;
  while (s[after] == ' ') ++after;
  if (at + after >= avail) return -1;
  reader_.advance(at + after);
  const ReservedSlot* const word = find_reserved(s, static_cast<std::size_t>(n));
  if (!word) {  // a label: its name, as ident holds it
    ident_len = std::min(n, kIdentSize - 1);
    copy_name(ident, s, ident_len);
    ident[ident_len] = '\0';
  }
  return name_token(word, static_cast<unsigned char>(s[after]));
}

// The token of a name: the reserved word, or, for null, LABEL with the
// name in ident; `next` is the character after the name and its blanks,
// which tells whether the name goes to yystring in pass 1.
int Scanner::name_token(const ReservedSlot* word, int next) {
  if (word) {
    prevtoken = 1;
    yylval = word->val;
    return word->token;
  }
  if (run_.pass == 2 || next == ':') {
    copy_name(yystring, ident, ident_len + 1);
    yystring_len = ident_len;
  }
  label_text_ = std::string_view(ident, static_cast<std::size_t>(ident_len));
  return LABEL;
}

// A number at p + at that starts with 1 to 9: NUMBER with its value, or -1
// (nothing taken) when the character after its digits is not plain text or
// a message would be due; mydigiscan then reads it and reports.
int Scanner::number_in_place(const char* p, int at, int avail) {
  const char* const s = p + at;
  int n = 0;  // the hexadecimal digits, all of which the scan collects
  while (kDigitValue[static_cast<unsigned char>(s[n])] != 0xFF) ++n;
  if (at + n >= avail) return -1;
  const char suffix = s[n];
  int radix, digits, taken;
  if (suffix == 'h' || suffix == 'H') {
    radix = 16, digits = n, taken = n + 1;
  } else if (suffix == 'o' || suffix == 'O') {
    radix = 8, digits = n, taken = n + 1;
  } else if (n >= 2 && kDigitValue[static_cast<unsigned char>(s[n - 1])] == 11) {
    radix = 2, digits = n - 1, taken = n;
  } else {
    radix = 10, digits = n, taken = n;
  }
  // Past these counts a message is due ("too great", or the collecting
  // buffer's overflow).
  const int most = radix == 16 ? 4 : radix == 8 ? 6 : radix == 2 ? 8 : 5;
  if (digits > most) return -1;
  std::uint16_t value = 0;
  for (int k = 0; k < digits; ++k) {
    const unsigned digit = kDigitValue[static_cast<unsigned char>(s[k])];
    if (digit >= static_cast<unsigned>(radix)) return -1;  // "Convert number to rad Err"
    value = static_cast<std::uint16_t>(value * radix + digit);
  }
  reader_.advance(at + taken);
  yylval = static_cast<std::int16_t>(value);
  return NUMBER;
}

// Comments do not nest; the lines a block comment spans give no EOL. At the
// end of a file inside one, the comment goes on in the resumed outer file.
bool Scanner::block_comment() {
  prevtoken = 0;
  for (;;) {
    if (reader_.skip_past('}')) return true;
    int c = reader_.myfgetc();
    if (c == '}') return true;
    if (c == kEndOfFile) {
      diag_.yyerror(msg::kEofInComment);
      if (includes_.change_src_file(nullptr) != 0) return false;
    }
  }
}

// A ';' or "//" comment runs to the newline that closes its line; the end of
// a last line without a newline is left to the end-of-file rule.
int Scanner::line_comment() {
  prevtoken = 0;
  if (reader_.skip_line()) return EOL;
  int ends = 0;
  for (;;) {
    int c = reader_.myfgetc();
    if (c == '\n') return EOL;
    if (c == kEndOfFile && ++ends == 2) return EOL;  // never reached: every line has a newline
  }
}

// No escape character; a newline is text and the string goes on. At the end
// of the file the string ends with what was read.
int Scanner::string_rule(int delimiter) {
  int n = 0;
  bool too_long = false;
  for (;;) {
    int c = reader_.myfgetc();
    if (c == delimiter) break;
    if (c == kEndOfFile) {
      diag_.yyerror(msg::kEofInString);
      break;
    }
    if (n < kStringSize - 1) {
      yystring[n++] = static_cast<char>(c);
    } else if (!too_long) {
      too_long = true;
      diag_.yyerror(msg::kTooLongString);
    }
  }
  yystring[n] = '\0';
  yystring_len = n;
  return STRING;
}

// Collects name characters into ident (79 at most; the rest of the name is
// consumed with it) and returns the first character after them.
int Scanner::collect(int c, bool underscore) {
  ident_len = 0;
  for (;;) {
    if (ident_len < kIdentSize - 1) ident[ident_len++] = static_cast<char>(c);
    c = reader_.myfgetc();
    if (!(is_letter(c) || is_digit(c) || (underscore && c == '_'))) break;
  }
  ident[ident_len] = '\0';
  return c;
}

// A name read by the character rules: the blanks after it are read too,
// and the character after them put back.
int Scanner::identifier_rule(int c) {
  int next = collect(c, true);
  while (next == ' ') next = reader_.myfgetc();
  reader_.myungetc(next);
  return name_token(find_reserved(ident, static_cast<std::size_t>(ident_len)), next);  // ident holds kIdentSize bytes
}

int Scanner::dot_rule() {
  if (prevtoken) return '.';
  ident_len = 0;
  ident[0] = '\0';
  int c = reader_.myfgetc();
  if (is_letter(c) || is_digit(c)) c = collect(c, false);
  reader_.myungetc(c);
  int index = is_directive(std::string_view(ident, ident_len));
  if (index >= 0) {
    yylval = directives[index].val;
    return directives[index].token;
  }
  diag_.yyerror(msg::kUnknownDirective);
  label_text_ = std::string_view(yystring, yystring_len);
  return LABEL;
}

int Scanner::shift_rule(int c) {
  int next = reader_.myfgetc();
  if (next != c) {
    reader_.myungetc(next);
    return c;
  }
  int index = is_reserved(c == '<' ? "<<" : ">>");
  prevtoken = 1;
  yylval = reserved[index].val;
  return reserved[index].token;
}

int Scanner::leading_zero() {
  int c = reader_.myfgetc();
  if (c == 'x') {
    std::uint16_t value = 0;
    int digit;
    while ((digit = mydigconv(c = reader_.myfgetc())) >= 0) value = static_cast<std::uint16_t>(value * 16 + digit);
    reader_.myungetc(c);
    yylval = static_cast<std::int16_t>(value);
    return NUMBER;
  }
  if (c == 'b' || c == 'B') {
    // "0b" alone is the number 0, like "0h" and "0o"; "0bh" is 11.
    int next = reader_.myfgetc();
    reader_.myungetc(next);
    bool suffix = next == 'h' || next == 'H' || next == 'o' || next == 'O';
    if (mydigconv(next) < 0 && !suffix) return NUMBER;
  }
  if (mydigconv(c) >= 0 || c == 'h' || c == 'H' || c == 'o' || c == 'O') {
    yylval = static_cast<std::int16_t>(mydigiscan(c));
    return NUMBER;
  }
  reader_.myungetc(c);
  return NUMBER;
}

// Collects every hexadecimal digit, since only the suffix tells the radix.
int Scanner::mydigiscan(int c) {
  int fornumber[10];
  int numberptr = 0;
  bool overflow = false;
  for (int digit; (digit = mydigconv(c)) >= 0; c = reader_.myfgetc()) {
    if (numberptr < 10) {
      fornumber[numberptr++] = digit;
    } else if (!overflow) {
      overflow = true;
      diag_.yyerror(msg::kNumberOverflow);
    }
  }
  int numberrad;
  if (c == 'h' || c == 'H') {
    numberrad = 16;
    if (numberptr > 4) diag_.yyerror(msg::kHexTooGreat);
  } else if (c == 'o' || c == 'O') {
    numberrad = 8;
    if (numberptr > 6) diag_.yyerror(msg::kOctalTooGreat);
  } else if (numberptr >= 2 && fornumber[numberptr - 1] == 11) {
    --numberptr;
    numberrad = 2;
    if (numberptr > 8) diag_.yyerror(msg::kBinTooGreat);
    reader_.myungetc(c);
  } else {
    numberrad = 10;
    reader_.myungetc(c);
  }
  if (numberrad == 10 && numberptr > 5) diag_.yyerror(msg::kDecimalTooGreat);
  std::uint16_t value = 0;
  for (int i = 0; i < numberptr; ++i) {
    if (fornumber[i] >= numberrad) diag_.yyerror(msg::kBadDigit);
    value = static_cast<std::uint16_t>(value * numberrad + fornumber[i]);
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace tarnel
