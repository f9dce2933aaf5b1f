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

// Hexadecimal digit values, kNotADigit for any other byte.
constexpr unsigned char kNotADigit = 0xFF;
constexpr std::array<unsigned char, 256> kDigitValue = [] {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c) a[c] = kNotADigit;
  for (int c = '0'; c <= '9'; ++c) a[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) a[c] = a[c - 'a' + 'A'] = static_cast<unsigned char>(c - 'a' + 10);
  return a;
}();

// The radixes of a number literal, one row each. A literal's hexadecimal
// digits are all collected first; what ends them tells the radix: a suffix
// after the digits (taken with the literal), a suffix that is a digit
// itself and so the last one collected (it needs a digit before it and
// does not count as a digit), or none. A literal of more than most_digits
// digits is reported with too_great, and its value still counts.
struct RadixRow {
  char suffix;  // in lower case, its upper case counting too; '\0' for none
  std::uint8_t radix;
  std::uint8_t most_digits;
  const char* too_great;
};
// clang-format off
constexpr RadixRow kRadixes[] = {
    {'h',  16, 4, msg::kHexTooGreat},
    {'o',   8, 6, msg::kOctalTooGreat},
    {'b',   2, 8, msg::kBinTooGreat},
    {'\0', 10, 5, msg::kDecimalTooGreat},
};
// clang-format on

// Digits collected for one literal; past them "Number tmp string overflow".
constexpr int kDigitRoom = 10;

constexpr bool suffix_is_digit(const RadixRow& row) {
  return row.suffix != '\0' && kDigitValue[static_cast<unsigned char>(row.suffix)] != kNotADigit;
}

// The one row for which `wanted` holds: -1 when none does, -2 when more do.
constexpr int row_where(bool (*wanted)(const RadixRow&)) {
  int found = -1;
  for (int r = 0; r < static_cast<int>(std::size(kRadixes)); ++r)
    if (wanted(kRadixes[r])) found = found < 0 ? r : -2;
  return found;
}
constexpr int kNoSuffixRow = row_where([](const RadixRow& row) { return row.suffix == '\0'; });
constexpr int kDigitSuffixRow = row_where(suffix_is_digit);
static_assert(kNoSuffixRow >= 0 && kDigitSuffixRow >= 0, "one row without a suffix and one whose suffix is a digit");
// The digit value of that suffix (b: 11).
constexpr unsigned kDigitSuffixValue = kDigitValue[static_cast<unsigned char>(kRadixes[kDigitSuffixRow].suffix)];
static_assert(std::all_of(std::begin(kRadixes), std::end(kRadixes),
                          [](const RadixRow& row) { return row.most_digits + suffix_is_digit(row) <= kDigitRoom; }),
              "a literal within its digit limit fits the digits collected");

// The row of each character as a suffix after the digits; kNoSuffixRow for
// every other character.
constexpr std::array<unsigned char, 256> kSuffixRow = [] {
  std::array<unsigned char, 256> a{};
  for (auto& row : a) row = kNoSuffixRow;
  for (int r = 0; r < static_cast<int>(std::size(kRadixes)); ++r) {
    const char suffix = kRadixes[r].suffix;
    if (suffix == '\0' || suffix_is_digit(kRadixes[r])) continue;
    a[static_cast<unsigned char>(suffix)] = a[static_cast<unsigned char>(suffix - 'a' + 'A')] =
        static_cast<unsigned char>(r);
  }
  return a;
}();

// True for a character that is a suffix after the digits.
constexpr bool is_suffix_after(int c) { return c >= 0 && c < 256 && kSuffixRow[c] != kNoSuffixRow; }

// How a literal's digits end: its row in kRadixes, the digits that count
// and whether the character after them belongs to the literal (1) or not (0).
struct LiteralEnd {
  int row;
  int digits;
  int takes_after;
};

// The end of a literal of `n` hexadecimal digits, the last of value `last`,
// followed by `after` (a character, or -1 at the end of the file). A suffix
// after the digits wins over a digit suffix: 1bh is hexadecimal.
constexpr LiteralEnd literal_end(int after, int n, unsigned last) {
  if (is_suffix_after(after)) return {kSuffixRow[after], n, 1};
  if (n >= 2 && last == kDigitSuffixValue) return {kDigitSuffixRow, n - 1, 0};
  return {kNoSuffixRow, n, 0};
}

// What the first character of a token tells the in-place paths.
enum StartKind : unsigned char {
  kByCharacterRules,  // the character rules take the token
  kItself,            // a token of its own character
  kNameStart,         // a letter or '_'
  kDigitStart,        // '1' to '9'
  kNewline,
  kLineComment,   // ';'
  kBlockComment,  // '{'
  kSlash,         // '/', or "//" starting a comment
};

constexpr std::array<unsigned char, 256> kStartKinds = [] {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c) a[c] = kItself;
  // Blanks never start a token; the others can report or need more than
  // their own character.
  for (const char c : {' ', '\t', '"', '\'', '0', '.', '<', '>', '\0'})
    a[static_cast<unsigned char>(c)] = kByCharacterRules;
  for (int c = 0; c < 256; ++c) {
    if (is_letter(c) || c == '_') a[c] = kNameStart;
    if (c >= '1' && c <= '9') a[c] = kDigitStart;
  }
  a['\n'] = kNewline;
  a[';'] = kLineComment;
  a['{'] = kBlockComment;
  a['/'] = kSlash;
  return a;
}();

// Every token to the character rules.
constexpr std::array<unsigned char, 256> kCharacterRulesOnly{};
static_assert(kByCharacterRules == 0);

// The token of each code below kFirstEvent.
constexpr std::array<std::int16_t, TokenRecord::kFirstEvent> kReplayedTokens = [] {
  std::array<std::int16_t, TokenRecord::kFirstEvent> a{};
  for (int code = 0; code < TokenRecord::kFirstEvent; ++code)
    a[code] = static_cast<std::int16_t>(code < TokenRecord::kNamedBase ? code : code + (256 - TokenRecord::kNamedBase));
  return a;
}();

// The byte a cursor stands on before the record's first block and after
// its last: yylex reads a byte before it looks for the end.
constexpr std::uint8_t kNoBytes = TokenRecord::kBlockEnd;

// Copies a name of n <= kIdentSize bytes sixteen at a time, inline: both
// ends hold whole blocks (the buffers and the line's room past its end).
void copy_name(char* to, const char* from, int n) {
  static_assert(Scanner::kIdentSize % 16 == 0 && Scanner::kStringSize >= Scanner::kIdentSize);
  for (int k = 0; k < n; k += 16) std::memcpy(to + k, from + k, 16);
}

}  // namespace

Scanner::Scanner(const RunState& run, LineReader& reader, IncludeStack& includes, Diagnostics& diag, ScanPaths paths)
    : run_(run),
      reader_(reader),
      includes_(includes),
      diag_(diag),
      start_kinds_(paths == ScanPaths::kInPlace ? kStartKinds.data() : kCharacterRulesOnly.data()) {}

int Scanner::mydigconv(int c) {
  if (c < 0 || c > 255 || kDigitValue[static_cast<unsigned>(c)] == kNotADigit) return -1;
  return kDigitValue[static_cast<unsigned>(c)];
}

// Most tokens are taken from the line in place: the characters the line
// reader shows with rest_of_line, which are left where they are until a path
// hands them out. The tokens inside a line come here; lex keeps to few
// registers so that the parse loop takes it in, and the start of a line
// goes on in token_at_line_start.
int Scanner::lex() {
  yylval = 0;
  int avail;
  const char* const p = reader_.rest_of_line(avail);
  if (avail > 0) {
    int i = 0;
    while (p[i] == ' ') ++i;
    if (i < avail) return token_in_place<false>(p, i, avail);
  }
  return token_at_line_start();
}

int Scanner::yylex() {
  if (mode_ != Mode::kRead) [[unlikely]] {
    if (mode_ == Mode::kReplay) [[likely]] {
      // A token of its code alone, or a new line of the next number, here;
      // any other event and a block's end in replay_token.
      if (eols_left_ != 0) {
        --eols_left_;
        replay_new_line(reader_.source().src_line + 1);
        yylval = 0;
        return EOL;
      }
      for (;;) {
        const std::uint8_t code = *cursor_.at;
        if (code < TokenRecord::kFirstEvent) {
          ++cursor_.at;
          yylval = 0;
          return kReplayedTokens[code];
        }
        if (code == TokenRecord::kValued) {
          const std::uint8_t* const at = cursor_.at;
          cursor_.at = at + 4;
          yylval = static_cast<std::int16_t>(at[2] | at[3] << 8);
          return kReplayedTokens[at[1]];
        }
        if (code == TokenRecord::kNextLine) {
          ++cursor_.at;
          replay_new_line(reader_.source().src_line + 1);
          continue;
        }
        if (code != TokenRecord::kNextLineText) break;
        ++cursor_.at;
        const std::size_t n = TokenRecord::get_varint(cursor_.at);
        ++reader_.source().src_line;
        shown_plain_ = false;
        shown_text_ = std::string_view(reinterpret_cast<const char*>(cursor_.at), n);
        cursor_.at += n;
      }
      return replay_token();
    }
    return settings_.keep_offsets ? yylex_keeping_offsets() : yylex_with_record();
  }
  return lex();
}

// The token when the line is used up (the next one is read first), after a
// block comment, or when blanks run to the end of the characters in place.
int Scanner::token_at_line_start() {
  int avail;
  const char* p = reader_.rest_of_line(avail);
  if (avail == 0) {
    if ((mode_ == Mode::kAwait || reader_.differs()) && reader_.line_used_up()) [[unlikely]]
      if (at_line_boundary()) return replay_token();
    const int line = reader_.next_line_at_token();
    if (line == 0) return character_rules(kEndOfFile);
    if (line < 0) return character_rules(reader_.myfgetc());
    p = reader_.rest_of_line(avail);
  }
  int i = 0;
  if (p[0] == ' ' && p[1] == ' ') {  // an indent of blanks: eight at a time
    std::uint64_t eight;
    for (std::memcpy(&eight, p, 8); eight == 0x2020202020202020ull; std::memcpy(&eight, p + i, 8)) i += 8;
  }
  while (p[i] == ' ') ++i;
  if (i >= avail) return by_character_rules(avail);
  return token_in_place<true>(p, i, avail);
}

// Where the in-place paths and the character rules meet: the token at
// p + at, of the `avail` characters in place from p on (the blanks before
// `at` are handed out with it). Every in-place path keeps one contract: it
// returns exactly what the character rules would return from the same
// position, with the same yylval, yystring, prevtoken and characters handed
// out; or it declines, handing out nothing, and by_character_rules reads
// the token. A path declines wherever the rules could report a message or
// meet the end-of-file marker, and wherever it would read past the
// characters in place. At a line's start a name is taken inline; inside a
// line it is taken out of line, which keeps yylex small.
template <bool kLineStart>
int Scanner::token_in_place(const char* p, int at, int avail) {
  const unsigned char c = static_cast<unsigned char>(p[at]);
  switch (start_kinds_[c]) {
    case kItself:
      reader_.advance(at + 1);
      return c;
    case kNewline:
      reader_.advance(at + 1);
      prevtoken = 0;
      return EOL;
    case kNameStart:
      if constexpr (kLineStart) return name_in_place(p, at, avail);
      return name_in_place_out_of_line(p, at, avail);
    case kDigitStart:
      return number_in_place(p, at, avail);
    case kLineComment:
      reader_.advance(at + 1);
      return line_comment();
    case kBlockComment:
      return token_after_block_comment(at);
    case kSlash:
      return slash_in_place(p, at, avail);
    case kByCharacterRules:
      return by_character_rules(at);
    default:
      __builtin_unreachable();  // the tables hold the kinds above only
  }
}

// The token whose first character is the in-place character `at`, read by
// the character rules.
int Scanner::by_character_rules(int at) {
  reader_.advance(at);
  return character_rules(reader_.myfgetc());
}

// The block comment at the in-place character `at`, then the token after it.
int Scanner::token_after_block_comment(int at) {
  reader_.advance(at + 1);
  if (!block_comment()) return END_OF_INPUT;
  return token_at_line_start();
}

// The '/' at p + at: the operator, or the comment that "//" starts.
int Scanner::slash_in_place(const char* p, int at, int avail) {
  if (at + 1 >= avail) return by_character_rules(at);
  if (p[at + 1] == '/') {
    reader_.advance(at + 2);
    return line_comment();
  }
  reader_.advance(at + 1);
  return '/';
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
        if (end_of_file_pop() != 0) return END_OF_INPUT;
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

// A name at p + at, as identifier_rule reads it; declines when the name or
// the blanks after it run to the end of the characters in place.
int Scanner::name_in_place(const char* p, int at, int avail) {
  const char* const s = p + at;
  int n = 1;
  while (is_word_char(s[n])) ++n;
  int after = n;
  while (s[after] == ' ') ++after;
  if (at + after >= avail) return by_character_rules(at);
  reader_.advance(at + after);
  const ReservedSlot* const word = find_reserved(s, static_cast<std::size_t>(n));
  if (!word) {  // a label: its name, as ident holds it
    ident_len = std::min(n, kIdentSize - 1);
    copy_name(ident, s, ident_len);
    ident[ident_len] = '\0';
  }
  return name_token(word, static_cast<unsigned char>(s[after]));
}

// name_in_place as a call of its own, for yylex.
int Scanner::name_in_place_out_of_line(const char* p, int at, int avail) { return name_in_place(p, at, avail); }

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

// A number at p + at that starts with 1 to 9, as mydigiscan reads it;
// declines when a message is due, and when the character after its digits
// is not in place.
int Scanner::number_in_place(const char* p, int at, int avail) {
  const char* const s = p + at;
  int n = 0;
  while (kDigitValue[static_cast<unsigned char>(s[n])] != kNotADigit) ++n;
  if (at + n >= avail) return by_character_rules(at);
  const LiteralEnd end =
      literal_end(static_cast<unsigned char>(s[n]), n, kDigitValue[static_cast<unsigned char>(s[n - 1])]);
  const unsigned radix = kRadixes[end.row].radix;
  if (end.digits > kRadixes[end.row].most_digits) return by_character_rules(at);  // too great
  unsigned value = 0;  // modulo 65536 at the end, as the rules take it at each step
  for (int k = 0; k < end.digits; ++k) {
    const unsigned digit = kDigitValue[static_cast<unsigned char>(s[k])];
    if (digit >= radix) return by_character_rules(at);  // a digit past the radix
    value = value * radix + digit;
  }
  reader_.advance(at + n + end.takes_after);
  yylval = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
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
      if (end_of_file_pop() != 0) return false;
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

// '0' has been read: "0x" and hexadecimal digits without a limit, or a
// literal whose leading zero is not counted, or 0.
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
  if (mydigconv(c) == static_cast<int>(kDigitSuffixValue)) {
    // "0b" alone is the number 0, as "0h" and "0o" are; "0bh" is 11.
    int next = reader_.myfgetc();
    reader_.myungetc(next);
    if (mydigconv(next) < 0 && !is_suffix_after(next)) return NUMBER;
  }
  if (mydigconv(c) >= 0 || is_suffix_after(c)) {
    yylval = static_cast<std::int16_t>(mydigiscan(c));
    return NUMBER;
  }
  reader_.myungetc(c);
  return NUMBER;
}

// The literal from the digit `c` on: every hexadecimal digit is collected,
// since only what ends them tells the radix.
int Scanner::mydigiscan(int c) {
  int fornumber[kDigitRoom];
  int numberptr = 0;
  bool overflow = false;
  for (int digit; (digit = mydigconv(c)) >= 0; c = reader_.myfgetc()) {
    if (numberptr < kDigitRoom) {
      fornumber[numberptr++] = digit;
    } else if (!overflow) {
      overflow = true;
      diag_.yyerror(msg::kNumberOverflow);
    }
  }
  const LiteralEnd end = literal_end(c, numberptr, numberptr > 0 ? fornumber[numberptr - 1] : kNotADigit);
  if (end.takes_after == 0) reader_.myungetc(c);
  numberptr = end.digits;
  const RadixRow& radix = kRadixes[end.row];
  const int numberrad = radix.radix;
  if (numberptr > radix.most_digits) diag_.yyerror(radix.too_great);
  std::uint16_t value = 0;
  for (int i = 0; i < numberptr; ++i) {
    if (fornumber[i] >= numberrad) diag_.yyerror(msg::kBadDigit);
    value = static_cast<std::uint16_t>(value * numberrad + fornumber[i]);
  }
  return static_cast<std::int16_t>(value);
}

// The record of pass 1 and its replay in pass 2. Pass 1 records every token
// with what the reading shows beside it (the line's number, the line, the
// read offset) and the ends of included files. A line that pass 2 would
// read otherwise (see LineReader::watch_pass_two) starts the record again
// after it, at the next place between two lines where a token starts;
// pass 2 reads the text up to that same place, with the scanner in the
// same state, and takes every token after it from the record. The parse
// loop and the actions see the same tokens, values and texts either way,
// and the messages, the listing and the run's record the same lines.

namespace {

// The code of a token whose yylval is 0, or kNoCode when it needs an event
// (a character from 0x80 on, and the tokens with a text).
constexpr std::uint8_t kNoCode = 0xFF;
constexpr std::array<std::uint8_t, TOKEN_LIMIT> kTokenCodes = [] {
  std::array<std::uint8_t, TOKEN_LIMIT> a{};
  for (int t = 0; t < TOKEN_LIMIT; ++t) {
    a[t] = kNoCode;
    if (t < TokenRecord::kNamedBase) a[t] = static_cast<std::uint8_t>(t);
    if (t >= 256 && t - 256 < TokenRecord::kFirstEvent - TokenRecord::kNamedBase)
      a[t] = static_cast<std::uint8_t>(TokenRecord::kNamedBase + (t - 256));
  }
  a[LABEL] = a[STRING] = kNoCode;
  return a;
}();
static_assert(TOKEN_LIMIT - 256 <= TokenRecord::kFirstEvent - TokenRecord::kNamedBase,
              "every named token has a code of its own");

std::uint8_t* put16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  return p + 2;
}
unsigned get16(const std::uint8_t*& p) {
  const unsigned v = p[0] | static_cast<unsigned>(p[1]) << 8;
  p += 2;
  return v;
}

}  // namespace

void Scanner::begin_pass(int pass) {
  reader_.replay_lines(nullptr);
  eols_left_ = 0;
  if (pass == 1) {
    mode_ = Mode::kRead;
    record_.give_up();
    offsets_ = std::vector<std::unique_ptr<std::uint16_t[]>>();
    long_offsets_.clear();
    offset_at_ = offset_end_ = nullptr;
    walked_to_ = {};
    walked_ = 0;
    skipped_taken_ = static_cast<std::size_t>(-1);
    reader_.watch_pass_two(false);
    if (settings_.pass_two != PassTwo::kReplay) return;
    record_ = TokenRecord(settings_.budget);
    reader_.watch_pass_two(true);
    mode_ = Mode::kRecord;
    restart_record();
    return;
  }
  // A line that reads otherwise after the record's start leaves pass 2
  // nothing it could replay.
  const bool usable = mode_ == Mode::kRecord && !reader_.take_difference() && record_.kept();
  reader_.watch_pass_two(false);
  if (usable) {
    flush_eols();
    record_.finish();
  }
  if (usable && record_.kept()) {
    mode_ = Mode::kAwait;
    cursor_ = {&kNoBytes, &kNoBytes, 0};
  } else {
    mode_ = Mode::kRead;
    record_.give_up();
    offsets_ = std::vector<std::unique_ptr<std::uint16_t[]>>();
    long_offsets_.clear();
    offset_at_ = offset_end_ = nullptr;
  }
}

int Scanner::yylex_with_record() {
  const int token = lex();
  if (mode_ == Mode::kRecord) record_token(token);
  return token;
}

int Scanner::yylex_keeping_offsets() {
  const int token = lex();
  if (mode_ == Mode::kRecord) record_elsewhere<true>(token);
  return token;
}

// A token starts with the line used up: in pass 1 the record starts again
// here when a line read otherwise since its start; in pass 2 the replay
// starts when the reading stands where the record starts. True when it has.
bool Scanner::at_line_boundary() {
  if (mode_ == Mode::kRecord) {
    if (reader_.take_difference()) restart_record();
    return false;
  }
  if (mode_ != Mode::kAwait || cflag != place_cflag_ || prevtoken != place_prevtoken_ || !includes_.is_at(place_))
    return false;
  mode_ = Mode::kReplay;
  reader_.replay_lines(this);
  return true;
}

void Scanner::restart_record() {
  record_.clear();
  offsets_.clear();
  long_offsets_.clear();
  offset_at_ = offset_end_ = nullptr;
  place_ = includes_.place();
  place_cflag_ = cflag;
  place_prevtoken_ = prevtoken;
  rec_changes_ = reader_.source().changes - 1;  // the first token records its line
  plain_changes_ = kNoPlainLine;
  rec_line_ = -2;
  eols_pending_ = 0;
}

// The closing of a file at its end: 0 when the one below goes on.
int Scanner::end_of_file_pop() {
  const int popped = includes_.change_src_file(nullptr);
  if (popped == 0 && mode_ == Mode::kRecord) [[unlikely]]
    record_pop();
  return popped;
}

void Scanner::record_pop() {
  flush_eols();
  if (std::uint8_t* p = record_.room(1 + TokenRecord::kMaxVarint)) {
    *p = TokenRecord::kPop;
    record_.commit(TokenRecord::put_varint(p + 1, static_cast<std::uint32_t>(includes_.depth())));
  }
  rec_changes_ = reader_.source().changes - 1;  // the line shown may be of the file closed: the next token records it
  plain_changes_ = kNoPlainLine;
  rec_line_ = -2;
}

void Scanner::flush_eols() {
  if (eols_pending_ == 0) return;
  if (std::uint8_t* p = record_.room(1 + TokenRecord::kMaxVarint)) {
    *p = TokenRecord::kEolRun;
    record_.commit(TokenRecord::put_varint(p + 1, eols_pending_));
  }
  eols_pending_ = 0;
}

// A new line shown, of number `line`; `next` when it is the line after the
// last one's in the same file.
void Scanner::record_line(int line, bool next) {
  if (!settings_.keep_text && reader_.shown_is_current()) {
    if (next) {
      if (std::uint8_t* p = record_.room(1)) {
        *p = TokenRecord::kNextLine;
        record_.commit(p + 1);
      }
      return;
    }
    if (std::uint8_t* p = record_.room(1 + TokenRecord::kMaxVarint)) {
      *p = TokenRecord::kLine;
      record_.commit(TokenRecord::put_varint(p + 1, static_cast<std::uint32_t>(line)));
    }
    return;
  }
  const std::string_view text = reader_.peek_line(scratch_);
  rec_text_size_ = static_cast<int>(text.size());
  if (std::uint8_t* p = record_.room(1 + 2 * TokenRecord::kMaxVarint + text.size())) {
    if (next) {
      *p = TokenRecord::kNextLineText;
      p = TokenRecord::put_varint(p + 1, static_cast<std::uint32_t>(text.size()));
    } else {
      *p = TokenRecord::kLineText;
      p = TokenRecord::put_varint(p + 1, static_cast<std::uint32_t>(line));
      p = TokenRecord::put_varint(p, static_cast<std::uint32_t>(text.size()));
    }
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    record_.commit(p + text.size());
  }
}

// A token of a code on the line recorded last, with nothing pending before
// it, takes its bytes here; any other in record_elsewhere.
void Scanner::record_token(int token) {
  if (reader_.source().changes == plain_changes_) [[likely]] {
    std::uint8_t* p = record_.room(4);
    const std::uint8_t code = kTokenCodes[static_cast<unsigned>(token)];
    if (p && code != kNoCode) [[likely]] {
      if (yylval == 0) {
        *p++ = code;
      } else {
        p[0] = TokenRecord::kValued;
        p[1] = code;
        p = put16(p + 2, static_cast<std::uint16_t>(yylval));
      }
      record_.commit(p);
      return;
    }
  }
  record_elsewhere<false>(token);
}

template <bool kOffsets>
void Scanner::record_elsewhere(int token) {
  const CurrentSource& source = reader_.source();
  if (source.changes != rec_changes_) [[unlikely]] {
    // One more line of one EOL alone (see record_place), here.
    if (token == EOL && yylval == 0 && source.src_line == rec_line_ + 1 && source.file_id == rec_file_ &&
        !settings_.keep_text && reader_.shown_is_current()) {
      rec_changes_ = source.changes;
      rec_line_ = source.src_line;
      ++eols_pending_;
      plain_changes_ = kNoPlainLine;
      return;
    }
    if (source.src_line == rec_line_ + 1 && source.file_id == rec_file_ && !settings_.keep_text &&
        eols_pending_ == 0 && reader_.shown_is_current()) {
      rec_changes_ = source.changes;
      rec_line_ = source.src_line;
      if (std::uint8_t* p = record_.room(1)) {
        *p = TokenRecord::kNextLine;
        record_.commit(p + 1);
      }
    } else if (!record_place(token)) {
      return;
    }
  } else if (eols_pending_ != 0) [[unlikely]] {
    flush_eols();
  }
  std::uint8_t* p = record_.room(8 + 2 * TokenRecord::kMaxVarint + kStringSize);
  if (!p) [[unlikely]] {
    mode_ = Mode::kRead;  // given up: pass 2 reads the text
    return;
  }
  if constexpr (kOffsets) {
    if (offset_at_ == offset_end_ && !new_offset_chunk()) [[unlikely]] {
      mode_ = Mode::kRead;  // given up: pass 2 reads the text
      return;
    }
    const int offset = reader_.settled_offset(rec_text_size_);
    if (offset >= kLongOffset) [[unlikely]]
      keep_long_offset(offset);
    *offset_at_++ = static_cast<std::uint16_t>(offset < kLongOffset ? offset : kLongOffset);
  } else {
    plain_changes_ = rec_changes_;  // no EOLs are pending now
  }
  const std::uint8_t code = kTokenCodes[static_cast<unsigned>(token)];
  if (code != kNoCode && yylval == 0) [[likely]] {
    *p++ = code;
  } else if (code != kNoCode) {
    *p = TokenRecord::kValued;
    p[1] = code;
    p = put16(p + 2, static_cast<std::uint16_t>(yylval));
  } else {
    record_texted(token, p);
    return;
  }
  record_.commit(p);
}

// Room for the read offsets of more tokens, counted in the record's budget;
// false when the record is given up for them.
bool Scanner::new_offset_chunk() {
  if (!record_.charge(kOffsetChunk * sizeof(std::uint16_t))) return false;
  offsets_.emplace_back(new std::uint16_t[kOffsetChunk]);  // filled as tokens come
  offset_at_ = offsets_.back().get();
  offset_end_ = offset_at_ + kOffsetChunk;
  return true;
}

void Scanner::keep_long_offset(int offset) {
  const std::size_t index = (offsets_.size() - 1) * kOffsetChunk + static_cast<std::size_t>(offset_at_ - offsets_.back().get());
  long_offsets_.emplace_back(index, offset);
}

// A token with a text, or without a code.
void Scanner::record_texted(int token, std::uint8_t* p) {
  if (token == LABEL || token == STRING) {
    const std::string_view text = token == LABEL ? label_text_ : string_text();
    const std::size_t n = std::min<std::size_t>(text.size(), kStringSize - 1);
    *p = TokenRecord::kTexted;
    p = put16(put16(p + 1, static_cast<unsigned>(token)), static_cast<std::uint16_t>(yylval));
    *p++ = static_cast<std::uint8_t>(n);
    if (n > 0) std::memcpy(p, text.data(), n);
    p += n;
  } else {
    *p = TokenRecord::kWide;
    p = put16(put16(p + 1, static_cast<unsigned>(token)), static_cast<std::uint16_t>(yylval));
  }
  record_.commit(p);
}

// The place changed since the last token recorded: a new line, the line
// number moved at a file's end, or a file opened or resumed. False when
// the token is one more EOL of a run, recorded with it.
bool Scanner::record_place(int token) {
  const CurrentSource& source = reader_.source();
  const int line = source.src_line;
  // A line of the next number in the same file, of one EOL alone: one
  // more of a run.
  const bool next = line == rec_line_ + 1 && source.file_id == rec_file_;
  const bool eol_line = next && token == EOL && yylval == 0 && !settings_.keep_text && reader_.shown_is_current();
  rec_changes_ = source.changes;
  rec_line_ = line;
  rec_file_ = source.file_id;
  if (eol_line) {
    ++eols_pending_;
    plain_changes_ = kNoPlainLine;
    return false;
  }
  flush_eols();
  record_line(line, next);
  return true;
}


// The next token of the record, with all the scanner and the reading show
// beside it; 0 once the record has ended.
int Scanner::replay_token() {
  yylval = 0;
  if (eols_left_ > 0) {
    --eols_left_;
    replay_new_line(reader_.source().src_line + 1);
    return EOL;
  }
  for (;;) {
    if (cursor_.at == cursor_.end && !record_.next(cursor_)) {
      cursor_.at = cursor_.end = &kNoBytes;
      return END_OF_INPUT;
    }
    const std::uint8_t code = *cursor_.at++;
    if (code < TokenRecord::kNamedBase) return code;
    if (code < TokenRecord::kFirstEvent) return 256 + (code - TokenRecord::kNamedBase);
    switch (code) {
      case TokenRecord::kValued: {
        const std::uint8_t token = *cursor_.at++;
        yylval = static_cast<std::int16_t>(get16(cursor_.at));
        return token < TokenRecord::kNamedBase ? token : token + (256 - TokenRecord::kNamedBase);
      }
      case TokenRecord::kWide: {
        const int token = static_cast<int>(get16(cursor_.at));
        yylval = static_cast<std::int16_t>(get16(cursor_.at));
        return token;
      }
      case TokenRecord::kTexted: {
        const int token = static_cast<int>(get16(cursor_.at));
        yylval = static_cast<std::int16_t>(get16(cursor_.at));
        const int n = *cursor_.at++;
        std::memcpy(yystring, cursor_.at, static_cast<std::size_t>(n));
        yystring[n] = '\0';
        yystring_len = n;
        // A name as the text reads it; the record outlives the pass.
        if (token == LABEL) label_text_ = std::string_view(reinterpret_cast<const char*>(cursor_.at), n);
        cursor_.at += n;
        return token;
      }
      case TokenRecord::kLine:
        replay_new_line(static_cast<int>(TokenRecord::get_varint(cursor_.at)));
        continue;
      case TokenRecord::kLineText: {
        const int line = static_cast<int>(TokenRecord::get_varint(cursor_.at));
        const std::size_t n = TokenRecord::get_varint(cursor_.at);
        reader_.source().src_line = line;
        shown_plain_ = false;
        shown_text_ = std::string_view(reinterpret_cast<const char*>(cursor_.at), n);
        cursor_.at += n;
        continue;
      }
      case TokenRecord::kEolRun:
        eols_left_ = TokenRecord::get_varint(cursor_.at) - 1;
        replay_new_line(reader_.source().src_line + 1);
        return EOL;
      case TokenRecord::kPop:
        TokenRecord::get_varint(cursor_.at);
        includes_.change_src_file(nullptr);
        continue;
      case TokenRecord::kNextLine:
        replay_new_line(reader_.source().src_line + 1);
        continue;
      case TokenRecord::kNextLineText: {
        const std::size_t n = TokenRecord::get_varint(cursor_.at);
        ++reader_.source().src_line;
        shown_plain_ = false;
        shown_text_ = std::string_view(reinterpret_cast<const char*>(cursor_.at), n);
        cursor_.at += n;
        continue;
      }
      default:
        return END_OF_INPUT;  // no other code is written
    }
  }
}

// Pass 1 opened the file and recorded its tokens, up to the end of the file
// that leaves the reading at the present depth again; pass 2 could not
// open it (it vanished between the passes) and goes on after it. The lines
// passed over leave nothing behind: the next token records its line anew.
void Scanner::include_not_opened() {
  if (mode_ != Mode::kReplay) return;
  eols_left_ = 0;
  const int offset = shown_offset();
  pass_over_include();
  skipped_taken_ = tokens_taken();
  skipped_offset_ = offset;
}

void Scanner::pass_over_include() {
  const std::uint32_t depth = static_cast<std::uint32_t>(includes_.depth());
  for (;;) {
    if (cursor_.at == cursor_.end && !record_.next(cursor_)) return;
    const std::uint8_t code = *cursor_.at++;
    if (code < TokenRecord::kFirstEvent) continue;
    switch (code) {
      case TokenRecord::kValued:
        cursor_.at += 3;
        break;
      case TokenRecord::kWide:
        cursor_.at += 4;
        break;
      case TokenRecord::kTexted:
        cursor_.at += 4;
        cursor_.at += 1 + *cursor_.at;
        break;
      case TokenRecord::kLine:
      case TokenRecord::kEolRun:
        TokenRecord::get_varint(cursor_.at);
        break;
      case TokenRecord::kLineText:
        TokenRecord::get_varint(cursor_.at);
        [[fallthrough]];
      case TokenRecord::kNextLineText:
        cursor_.at += TokenRecord::get_varint(cursor_.at);
        break;
      case TokenRecord::kPop:
        if (TokenRecord::get_varint(cursor_.at) == depth) return;
        break;
      case TokenRecord::kNextLine:
        break;
      default:
        cursor_.at = cursor_.end;  // no other code is written: the record ends here
        cursor_.block = static_cast<std::size_t>(-1);
        return;
    }
  }
}

// The read offset a message gives while replaying: that of the last token
// taken; a run that kept no offsets tells 0.
int Scanner::shown_offset() const {
  const std::size_t taken = tokens_taken();
  if (taken == skipped_taken_) return skipped_offset_;
  const std::size_t kept =
      offsets_.empty() ? 0 : (offsets_.size() - 1) * kOffsetChunk + static_cast<std::size_t>(offset_at_ - offsets_.back().get());
  if (taken == 0 || taken > kept) return 0;
  const std::uint16_t offset = offsets_[(taken - 1) / kOffsetChunk][(taken - 1) % kOffsetChunk];
  if (offset != kLongOffset) return offset;
  const auto it = std::lower_bound(long_offsets_.begin(), long_offsets_.end(), std::pair<std::size_t, int>(taken - 1, 0));
  return it != long_offsets_.end() && it->first == taken - 1 ? it->second : offset;
}

// How many tokens the record holds before where the replay stands, counted
// on from where the last count stopped (messages come in reading order).
std::size_t Scanner::tokens_taken() const {
  if (cursor_.at == nullptr) return 0;
  if (walked_to_.block > cursor_.block || (walked_to_.block == cursor_.block && walked_to_.at > cursor_.at)) {
    walked_to_ = {};
    walked_ = 0;
  }
  for (;;) {
    if (walked_to_.block == cursor_.block && walked_to_.at == cursor_.at) return walked_;
    if (walked_to_.at == walked_to_.end) {
      if (!record_.next(walked_to_)) return walked_;
      continue;
    }
    const std::uint8_t*& p = walked_to_.at;
    const std::uint8_t code = *p++;
    if (code < TokenRecord::kFirstEvent) {
      ++walked_;
      continue;
    }
    switch (code) {
      case TokenRecord::kValued:
        p += 3;
        ++walked_;
        break;
      case TokenRecord::kWide:
        p += 4;
        ++walked_;
        break;
      case TokenRecord::kTexted:
        p += 4;
        p += 1 + *p;
        ++walked_;
        break;
      case TokenRecord::kLine:
      case TokenRecord::kEolRun:
      case TokenRecord::kPop:
        TokenRecord::get_varint(p);
        break;
      case TokenRecord::kLineText:
        TokenRecord::get_varint(p);
        [[fallthrough]];
      case TokenRecord::kNextLineText:
        p += TokenRecord::get_varint(p);
        break;
      case TokenRecord::kNextLine:
        break;
      default:
        p = walked_to_.end;  // no other code is written
        break;
    }
  }
}

// The line a message shows while replaying: held in the record, or built
// again from its file.
std::string_view Scanner::shown_line() {
  if (!shown_plain_) return shown_text_;
  const std::string* name = includes_.name_of(shown_file_id_);
  if (!name) return {};
  if (!rebuilder_) rebuilder_ = std::make_unique<LineRebuilder>(reader_.equ(), includes_.provider());
  return rebuilder_->line(*name, shown_number_);
}

}  // namespace tarnel
