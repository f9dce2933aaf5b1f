// The raw texts of a recorded run, cut into lines and tokens as the scanner
// reads them; the messages' codes and the columns they point at.
#include "driver/source_reading.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/messages.h"
#include "input/char_class.h"
#include "input/equ.h"
#include "lexer/reserved.h"

namespace tarnel::face {
namespace {

// What each byte is to the tokenizer, one table for the loops over a line.
// kHexDigit is a bit of its own, beside a digit's or a letter's class.
enum CharClass : unsigned char { kOther = 0, kBlank = 1, kLetter = 2, kDigit = 4, kUnderscore = 8, kHexDigit = 16 };
constexpr auto kClass = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = kLetter;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = kDigit;
  for (const char* c = "0123456789abcdefABCDEF"; *c; ++c) table[static_cast<unsigned char>(*c)] |= kHexDigit;
  table['_'] = kUnderscore;
  table[' '] = table['\t'] = table['\r'] = kBlank;
  return table;
}();
inline unsigned char class_of(char c) { return kClass[static_cast<unsigned char>(c)] & ~kHexDigit; }
inline bool is_hex_digit(char c) { return (kClass[static_cast<unsigned char>(c)] & kHexDigit) != 0; }

bool is_name_char(char c) { return (class_of(c) & (kLetter | kDigit | kUnderscore)) != 0; }

// The texts of the message table, by code (the rows of the table, in order).
struct CodeRow {
  Code code;
  std::string_view text;
};

std::string_view without_newline(const char* text) {
  std::string_view s(text);
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

const std::array<CodeRow, 53> kCodes = {{
    {Code::usage, without_newline(msg::kUsage)},
    {Code::banner, without_newline(msg::kBanner)},
    {Code::pass1, without_newline(msg::kPass1)},
    {Code::pass2, without_newline(msg::kPass2)},
    {Code::no_pass2, without_newline(msg::kNoPass2)},
    {Code::summary, without_newline(msg::kSummary)},
    {Code::cant_open_file, without_newline(msg::kCantOpenFile)},
    {Code::cant_open_listing, without_newline(msg::kCantOpenListing)},
    {Code::image_is_source, without_newline(msg::kImageIsSource)},
    {Code::listing_is_source, without_newline(msg::kListingIsSource)},
    {Code::cant_write_file, without_newline(msg::kCantWriteFile)},
    {Code::cant_write_listing, without_newline(msg::kCantWriteListing)},
    {Code::cant_write_output, without_newline(msg::kCantWriteOutput)},
    {Code::list_overflow, without_newline(msg::kListOverflow)},
    {Code::internal_err2, without_newline(msg::kInternalErr2)},
    {Code::symbol_overflow, without_newline(msg::kSymbolOverflow)},
    {Code::out_of_memory, without_newline(msg::kOutOfMemory)},
    {Code::cant_open_include, msg::kCantOpenInclude},  // and the name: a prefix
    {Code::equ_missing, msg::kEquMissing},
    {Code::too_long_string, msg::kTooLongString},
    {Code::internal_err1, msg::kInternalErr1},
    {Code::eof_in_comment, msg::kEofInComment},
    {Code::eof_in_string, msg::kEofInString},
    {Code::unknown_directive, msg::kUnknownDirective},
    {Code::number_overflow, msg::kNumberOverflow},
    {Code::hex_too_great, msg::kHexTooGreat},
    {Code::octal_too_great, msg::kOctalTooGreat},
    {Code::bin_too_great, msg::kBinTooGreat},
    {Code::decimal_too_great, msg::kDecimalTooGreat},
    {Code::bad_digit, msg::kBadDigit},
    {Code::syntax_error, msg::kSyntaxError},
    {Code::stack_overflow, msg::kStackOverflow},
    {Code::illegal_instruction, msg::kIllegalInstruction},
    {Code::illegal_xrl, msg::kIllegalXrl},
    {Code::illegal_setb, msg::kIllegalSetb},
    {Code::bit_byte_range, msg::kBitByteRange},
    {Code::bit_byte_range_2f, msg::kBitByteRange2f},
    {Code::invalid_bit, msg::kInvalidBit},
    {Code::bit_register, msg::kBitRegister},
    {Code::bit_n_register, msg::kBitNRegister},
    {Code::bad_bit_spec, msg::kBadBitSpec},
    {Code::division_by_zero, msg::kDivisionByZero},
    {Code::jump_range, msg::kJumpRange},
    {Code::addr12_range, msg::kAddr12Range},
    {Code::too_many_chars, msg::kTooManyChars},
    {Code::bad_org, msg::kBadOrg},
    {Code::redefined, msg::kRedefined},
    {Code::unknown_label, msg::kUnknownLabel},
    {Code::wrong_local, msg::kWrongLocal},
    {Code::wrong_local_ref, msg::kWrongLocalRef},
    {Code::unknown_local_f, msg::kUnknownLocalF},
    {Code::unknown_local_b, msg::kUnknownLocalB},
    {Code::phase_error, msg::kPhaseError},
}};

// True when `text` is what printf makes of `format` (whose conversions are
// %s, %d and %04X), or, with `prefix`, starts so.
bool made_from(std::string_view text, std::string_view format, bool prefix) {
  while (!format.empty()) {
    if (format[0] != '%') {
      if (text.empty() || text[0] != format[0]) return false;
      text.remove_prefix(1), format.remove_prefix(1);
      continue;
    }
    const std::size_t end = format.find_first_of("sdX");
    if (end == std::string_view::npos) return false;
    const char conversion = format[end];
    format.remove_prefix(end + 1);
    if (conversion == 's') {  // any text, the shortest that lets the rest match last
      for (std::size_t n = text.size() + 1; n-- > 0;)
        if (made_from(text.substr(n), format, prefix)) return true;
      return false;
    }
    std::size_t n = 0;
    if (conversion == 'd' && !text.empty() && text[0] == '-') ++n;
    while (n < text.size() && std::isxdigit(static_cast<unsigned char>(text[n]))) ++n;
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return prefix || text.empty();
}

// The literal bytes of a format: the more of them, the closer the match.
std::size_t literal_size(std::string_view format) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      ++n;
      continue;
    }
    i = format.find_first_of("sdX", i);
    if (i == std::string_view::npos) break;
  }
  return n;
}

}  // namespace

Code code_of(std::string_view message) {
  // Of the rows the text is made from, the one with the most literal text:
  // "can't open file X: it is the source file" is the image's, not "can't
  // open file %s" with a name that ends so. The counted "can't open file
  // NAME" of an include reads as the run's own, which read_texts tells
  // apart.
  Code found = Code::none;
  std::size_t best = 0;
  for (const CodeRow& row : kCodes) {
    if (!made_from(message, row.text, row.code == Code::cant_open_include)) continue;
    const std::size_t size = literal_size(row.text);
    if (found == Code::none || size > best) found = row.code, best = size;
  }
  return found;
}

namespace {

// Calls `at_newline(i)` for every newline of `all`, in order: sixty-four
// bytes looked at in one mask where SSE2 is there (a line is some thirty
// bytes), sixteen near the end, one by one in the portable build.
template <typename F>
void for_each_newline(std::string_view all, F&& at_newline) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  auto newlines_of = [&](std::size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(all.data() + from));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline))));
  };
  for (; i + 64 <= all.size(); i += 64) {
    std::uint64_t mask =
        newlines_of(i) | newlines_of(i + 16) << 16 | newlines_of(i + 32) << 32 | newlines_of(i + 48) << 48;
    for (; mask != 0; mask &= mask - 1) at_newline(i + static_cast<std::size_t>(std::countr_zero(mask)));
  }
  for (; i + 16 <= all.size(); i += 16)
    for (std::uint64_t mask = newlines_of(i); mask != 0; mask &= mask - 1)
      at_newline(i + static_cast<std::size_t>(std::countr_zero(mask)));
#endif
  for (; i < all.size(); ++i)
    if (all[i] == '\n') at_newline(i);
}

}  // namespace

Text text_of(std::string bytes) {
  Text text;
  const std::size_t marker = bytes.find('\x1A');
  if (marker != std::string::npos) {
    bytes.resize(marker);
    text.marker = true;
  }
  text.bytes = std::move(bytes);
  text.opened = true;
  const std::string_view all(text.bytes);
  text.lines.reserve(all.size() / 24 + 1);  // about a line in 24 bytes; more grow the vector
  std::size_t at = 0;
  // The line from `at` to `end`, which is a newline's place or the text's end.
  auto add_line = [&](std::size_t end, bool newline) {
    std::size_t length = end - at;
    if (newline && length > 0 && all[end - 1] == '\r') --length;
    Line line{static_cast<int>(at), static_cast<int>(length), 0};
    // The reader keeps 256 bytes, carriage returns not counted, and drops
    // the next one; a newline dropped so ends the line as it would.
    if (end - at > 256) [[unlikely]] {
      int kept = 0;
      std::size_t i = at;
      for (; i < end && kept < 256; ++i)
        if (all[i] != '\r') ++kept;
      while (i < end && all[i] == '\r') ++i;
      if (kept == 256 && i < at + length) line.split = static_cast<int>(i - at) + 1;
    }
    text.lines.push_back(line);
    at = end + 1;
  };
  for_each_newline(all, [&](std::size_t newline) { add_line(newline, true); });
  if (at < all.size()) add_line(all.size(), false);  // a last line without a newline
  return text;
}

// ---------------------------------------------------------------------------
// Tokens.

// True when the name of `n` bytes at `name` (letters, digits and '_', the
// line's bytes ending at `end`) is a reserved word in any letter case: for
// such bytes the index's key alone tells (find_word also takes other text).
namespace {
bool is_reserved_name(const char* name, std::size_t n, const char* end) {
  if (n > kLongestWord) return false;
  if (end - name >= 8) return find_reserved(name, n) != nullptr;
  char padded[8] = {};  // the index reads eight bytes
  for (std::size_t k = 0; k < n; ++k) padded[k] = name[k];
  return find_reserved(padded, n) != nullptr;
}
}  // namespace

// The loops go over the line by pointer, with one look at the byte table
// per byte; the scan to a block comment's end or a string's quote is a
// memchr. The state is kept in locals while the line is read: a token's
// store may alias anything, so a member would be read again after each.
void scan_line(std::string_view line, int number, int base, ScanState& state, std::vector<Token>& out) {
  const char* const first = line.data();
  const char* const end = first + line.size();
  const char* p = first;
  bool in_comment = state.in_comment;
  char quote = state.quote;
  bool seen_reserved = false;
  auto push = [&](TokenKind kind, const char* from, const char* to, const char* text_from, const char* text_to) {
    out.push_back({kind, number, base + static_cast<int>(from - first) + 1, static_cast<int>(to - from),
                   base + static_cast<int>(text_from - first) + 1, static_cast<int>(text_to - text_from)});
  };
  auto find = [&](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return at ? static_cast<const char*>(at) : end;
  };
  if (in_comment && p < end) {  // the block comment goes on from the line before
    const char* start = p;
    p = find(p, '}');
    if (p < end) ++p, in_comment = false;
    push(TokenKind::comment, start, p, start, p);
  } else if (quote && p < end) {  // so does the string
    const char* start = p;
    p = find(p, quote);
    if (p < end) {
      push(TokenKind::string, start, p + 1, start, p);
      ++p;
      quote = 0;
    } else {
      push(TokenKind::string, start, p, start, p);
    }
  }
  while (p < end) {
    const char c = *p;
    const unsigned char cls = class_of(c);
    if (cls & (kLetter | kUnderscore)) {
      const char* start = p++;
      while (p < end && (class_of(*p) & (kLetter | kDigit | kUnderscore))) ++p;
      push(TokenKind::name, start, p, start, p);
      if (!seen_reserved) seen_reserved = is_reserved_name(start, static_cast<std::size_t>(p - start), end);
    } else if (cls == kBlank) {
      ++p;
      while (p < end && class_of(*p) == kBlank) ++p;
    } else if (cls == kDigit) {
      // "0x" and hexadecimal digits, or hexadecimal digits and a suffix h
      // or o as the scanner takes them; what follows starts the next token
      // (12x is 12 and x, 0X1F is 0 and X1F).
      const char* start = p;
      const bool prefixed = c == '0' && p + 1 < end && p[1] == 'x';
      if (prefixed) p += 2;
      while (p < end && is_hex_digit(*p)) ++p;
      if (!prefixed && p < end && (*p == 'h' || *p == 'H' || *p == 'o' || *p == 'O')) ++p;
      push(TokenKind::number, start, p, start, p);
    } else if (c == ';' || (c == '/' && p + 1 < end && p[1] == '/')) {
      push(TokenKind::comment, p, end, p, end);
      break;
    } else if (c == '{') {
      const char* start = p++;
      p = find(p, '}');
      if (p < end) {
        ++p;
        seen_reserved = false;
      } else {
        in_comment = true;
      }
      push(TokenKind::comment, start, p, start, p);
    } else if (c == '"' || c == '\'') {
      const char* open = p++;
      const char* start = p;
      p = find(p, c);
      if (p < end) {
        push(TokenKind::string, open, p + 1, start, p);
        ++p;
      } else {
        quote = c;
        push(TokenKind::string, open, p, start, p);
      }
    } else if (c == '.' && !seen_reserved) {
      const char* start = p++;
      while (p < end && (class_of(*p) & (kLetter | kDigit))) ++p;
      push(TokenKind::directive, start, p, start, p);
    } else if ((c == '<' || c == '>') && p + 1 < end && p[1] == c) {
      push(TokenKind::punct, p, p + 2, p, p + 2);
      p += 2;
      seen_reserved = true;
    } else {
      push(TokenKind::punct, p, p + 1, p, p + 1);
      ++p;
    }
  }
  state.in_comment = in_comment;
  state.quote = quote;
}

int definition_text_start(std::string_view line) {
  // The text starts after the name, its blanks, "EQU" and one blank.
  std::size_t i = 0;
  while (i < line.size() && is_name_char(line[i])) ++i;
  if (i == 0) ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return static_cast<int>(i + 4);
}

Tokens tokens(const Record& record, int file) {
  if (file < 0 || file >= static_cast<int>(record.texts.size())) return {};
  std::vector<int> definitions;  // the lines of pass 1's definitions in this file
  for (const Equ& e : record.equs)
    if (e.file == file) definitions.push_back(e.line);
  return tokens(record.texts[static_cast<std::size_t>(file)], definitions);
}

Text read_text(std::string bytes) { return text_of(std::move(bytes)); }

Tokens tokens(const Text& text, std::vector<int> definitions) {
  Tokens result;
  std::sort(definitions.begin(), definitions.end());
  result.lines.resize(text.lines.size());
  result.tokens.reserve(text.bytes.size() / 3);
  ScanState state;
  std::size_t next_definition = 0;
  for (int n = 1; n <= static_cast<int>(text.lines.size()); ++n) {
    LineTokens& lt = result.lines[static_cast<std::size_t>(n - 1)];
    lt.first = static_cast<int>(result.tokens.size());
    const std::string_view line = text.line(n);
    while (next_definition < definitions.size() && definitions[next_definition] < n) ++next_definition;
    if (next_definition < definitions.size() && definitions[next_definition] == n) {
      // The scanner never reads it: its state goes on over it.
      lt.definition = true;
      const int start = definition_text_start(line);
      lt.text_column = start + 1;
      ScanState own;
      if (start <= static_cast<int>(line.size()))
        scan_line(line.substr(static_cast<std::size_t>(start)), n, start, own, result.tokens);
    } else {
      lt.continued = state.quote != 0 || state.in_comment;
      const int split = text.lines[static_cast<std::size_t>(n - 1)].split;
      if (split > 0) {
        // Read as two lines, the byte between them dropped.
        scan_line(line.substr(0, static_cast<std::size_t>(split - 1)), n, 0, state, result.tokens);
        scan_line(line.substr(static_cast<std::size_t>(split)), n, split, state, result.tokens);
      } else {
        scan_line(line, n, 0, state, result.tokens);
      }
    }
    lt.count = static_cast<int>(result.tokens.size()) - lt.first;
  }
  return result;
}

std::vector<Use> uses(const Record& record, const std::vector<Tokens>& tokens) {
  std::unordered_map<std::string_view, int> first_label, first_equ;
  std::unordered_map<std::string_view, std::vector<int>> locals;  // "_n": its definitions in order
  for (std::size_t i = 0; i < record.labels.size(); ++i) {
    const Label& l = record.labels[i];
    first_label.emplace(l.name, static_cast<int>(i));
    if (l.kind == LabelKind::local) locals[l.name].push_back(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < record.equs.size(); ++i) first_equ.emplace(record.equs[i].name, static_cast<int>(i));
  // Where each line's statement stands, from pass 2.
  std::map<std::pair<int, int>, std::uint16_t> address;
  if (record.pass == 2)
    for (const Statement& st : record.statements) address.emplace(std::pair(st.file, st.line), st.address);

  std::vector<Use> found;
  const int files = std::min(static_cast<int>(tokens.size()), static_cast<int>(record.texts.size()));
  for (int f = 0; f < files; ++f) {
    const Text& text = record.texts[static_cast<std::size_t>(f)];
    const Tokens& all = tokens[static_cast<std::size_t>(f)];
    for (std::size_t n = 0; n < all.lines.size(); ++n) {
      const LineTokens& lt = all.lines[n];
      if (lt.definition) continue;
      int code = 0;  // the line's tokens but its comments, counted
      for (int k = lt.first; k < lt.first + lt.count; ++k) {
        const Token& t = all.tokens[static_cast<std::size_t>(k)];
        if (t.kind == TokenKind::comment) continue;
        const int place = code++;
        if (t.kind != TokenKind::name) continue;
        const std::string_view name = token_text(text, t);
        if (find_word(name)) continue;
        // A name and ':' defines a label.
        int next = k + 1;
        while (next < lt.first + lt.count && all.tokens[static_cast<std::size_t>(next)].kind == TokenKind::comment)
          ++next;
        if (next < lt.first + lt.count) {
          const Token& after = all.tokens[static_cast<std::size_t>(next)];
          if (after.kind == TokenKind::punct && token_text(text, after) == ":") continue;
        }
        if (auto e = first_equ.find(name); e != first_equ.end()) {
          found.push_back({UseKind::equ, f, t.line, t.column, t.length, e->second});
          continue;
        }
        if (name[0] != '_') {
          if (place == 0 && !lt.continued) continue;  // a statement's first word: no operand
          auto l = first_label.find(name);
          found.push_back({UseKind::label, f, t.line, t.column, t.length, l == first_label.end() ? -1 : l->second});
          continue;
        }
        // A local label, resolved from where the statement stands.
        int reached = -1;
        const char direction = name.size() >= 3 ? name[2] : '\0';
        const bool forward = direction == 'f' || direction == 'F';
        const bool backward = direction == 'b' || direction == 'B';
        auto at = address.find({f, t.line});
        auto defs = locals.find(name.substr(0, 2));
        if ((forward || backward) && at != address.end() && defs != locals.end()) {
          const std::uint16_t here = at->second;
          std::uint16_t best = forward ? 0xFFFF : 0;
          for (const int i : defs->second) {
            const std::uint16_t v = record.labels[static_cast<std::size_t>(i)].value;
            if (forward ? (v > here && v <= best) : (v <= here && v >= best)) best = v, reached = i;
          }
        }
        found.push_back({UseKind::local, f, t.line, t.column, t.length, reached});
      }
    }
  }
  return found;
}

std::vector<EquWord> equ_words(std::string_view line) {
  std::vector<EquWord> words;
  WordSplitter split(line.data(), static_cast<int>(line.size()));
  for (std::string_view word = split.nextword(); !word.empty(); word = split.nextword())
    words.push_back({static_cast<int>(word.data() - line.data()) + 1, static_cast<int>(word.size())});
  return words;
}

bool is_word_char(char c) { return tarnel::is_word_char(c); }

// The bytes that stand for themselves go to the text a run at a time.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto plain = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F;
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    while (end < text.size() && plain(text[end])) ++end;
    out.append(text.data() + at, end - at);
    if (end == text.size()) break;
    const char c = text[end];
    const auto u = static_cast<unsigned char>(c);
    at = end + 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Where the messages point.

namespace {

// The messages whose place on the line is the token the scanner had just read.
bool names_a_token(Code code) {
  switch (code) {
    case Code::syntax_error:
    case Code::unknown_directive:
    case Code::number_overflow:
    case Code::hex_too_great:
    case Code::octal_too_great:
    case Code::bin_too_great:
    case Code::decimal_too_great:
    case Code::bad_digit:
      return true;
    default:
      return false;
  }
}

// One past the last byte of code of `line`, its comment and trailing blanks
// left out (1-based).
int code_end(std::string_view line) {
  ScanState state;
  std::vector<Token> found;
  scan_line(line, 1, 0, state, found);
  int end = 0;
  for (const Token& t : found)
    if (t.kind != TokenKind::comment) end = std::max(end, t.column - 1 + t.length);
  return end + 1;
}

class Placer {
 public:
  explicit Placer(const Record& record) : record_(record) {
    for (const Label& l : record.labels) labels_.insert(l.name);
    for (const Equ& e : record.equs) equs_.insert(e.name);
  }

  int column(const Diagnostic& d) const {
    if (d.code == Code::unknown_label) return unknown_label_column(d);
    if (!names_a_token(d.code)) return 0;
    const std::string_view line = raw(d.file, d.line);
    std::string_view shown = d.shown;
    if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    if (shown.size() != line.size()) return 0;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (shown[i] != (line[i] == '\t' ? ' ' : line[i])) return 0;
    int at = std::min<int>(d.offset, static_cast<int>(shown.size()) + 1);
    if (at > static_cast<int>(shown.size())) return code_end(line);  // at the line's end
    while (at > 0 && shown[static_cast<std::size_t>(at - 1)] == ' ') --at;
    if (at == 0) return 0;
    const char last = shown[static_cast<std::size_t>(at - 1)];
    if (last == '"' || last == '\'') {  // a string: its opening quote
      const std::size_t open = shown.rfind(last, static_cast<std::size_t>(at - 2 < 0 ? 0 : at - 2));
      return at >= 2 && open != std::string_view::npos ? static_cast<int>(open) + 1 : at;
    }
    if (!is_name_char(last)) return at;
    while (at > 0 && is_name_char(shown[static_cast<std::size_t>(at - 1)])) --at;
    if (d.code == Code::unknown_directive && at > 0 && shown[static_cast<std::size_t>(at - 1)] == '.') --at;
    return at + 1;
  }

 private:
  std::string_view raw(int file, int line) const {
    if (file < 0 || file >= static_cast<int>(record_.texts.size())) return {};
    return record_.texts[static_cast<std::size_t>(file)].line(line);
  }

  // The first name on the line that no label, EQU definition or reserved
  // word gives; 0 when there is none.
  int unknown_label_column(const Diagnostic& d) const {
    const std::string_view line = raw(d.file, d.line);
    ScanState state;
    std::vector<Token> found;
    scan_line(line, d.line, 0, state, found);
    std::erase_if(found, [](const Token& t) { return t.kind == TokenKind::comment; });
    std::size_t head = 0;
    if (found.size() >= 2 && found[0].kind == TokenKind::name && found[1].kind == TokenKind::punct &&
        line[static_cast<std::size_t>(found[1].column - 1)] == ':')
      head = 2;
    for (std::size_t k = head + 1; k < found.size(); ++k) {
      const Token& t = found[k];
      const std::string_view name = line.substr(static_cast<std::size_t>(t.column - 1), static_cast<std::size_t>(t.length));
      if (t.kind != TokenKind::name || name[0] == '_' || find_word(name)) continue;
      const std::string key(name);
      if (!labels_.count(key) && !equs_.count(key)) return t.column;
    }
    return 0;
  }

  const Record& record_;
  std::unordered_set<std::string> labels_;
  std::unordered_set<std::string> equs_;
};

}  // namespace

namespace {

// What the record can tell only with its texts: the messages' codes and
// columns, the include names' ranges; with `keep_inside`, every position
// kept inside its file's text first.
void complete(Record& record, bool keep_inside) {
  auto last_line = [&](int file) {
    if (file < 0 || file >= static_cast<int>(record.texts.size())) return 1;
    return static_cast<int>(record.texts[static_cast<std::size_t>(file)].lines.size()) + 1;
  };
  // A message may name the line after the last; what a statement, a
  // definition or a cut names is a line of the text.
  auto after_last = [&](int file, int& line) {
    if (keep_inside) line = std::clamp(line, 1, last_line(file));
  };
  auto on_a_line = [&](int file, int& line) {
    if (keep_inside) line = std::clamp(line, 1, std::max(last_line(file) - 1, 1));
  };
  if (!record.stopped.empty()) record.stopped_code = code_of(record.stopped);
  // An include whose name ran on past its line (a string left open, a NUL
  // in it) is recorded where the scanner stopped: it stands on the nearest
  // line above that holds ".include", and so does its message.
  std::map<std::pair<int, int>, int> include_moved;
  if (keep_inside)
    for (Include& inc : record.includes) {
      if (inc.file < 0 || inc.file >= static_cast<int>(record.texts.size())) continue;
      const Text& text = record.texts[static_cast<std::size_t>(inc.file)];
      int line = std::clamp(inc.line, 1, std::max(static_cast<int>(text.lines.size()), 1));
      while (line > 1 && text.line(line).find(".include") == std::string_view::npos) --line;
      if (text.line(line).find(".include") == std::string_view::npos) continue;
      if (line != inc.line) include_moved[{inc.file, inc.line}] = line;
      inc.line = line;
    }
  for (Diagnostic& d : record.diagnostics) {
    if (code_of(d.message) == Code::cant_open_file)
      if (auto it = include_moved.find({d.file, d.line}); it != include_moved.end()) d.line = it->second;
    after_last(d.file, d.line);
    d.code = code_of(d.message);
    if (d.code == Code::cant_open_file) d.code = Code::cant_open_include;  // counted: an include's
    if (keep_inside) d.offset = std::clamp(d.offset, 0, static_cast<int>(d.shown.size()));
  }
  // The placer's tables of names are built only for a run with messages.
  if (!record.diagnostics.empty()) {
    const Placer placer(record);
    for (Diagnostic& d : record.diagnostics) {
      const int length = static_cast<int>(
          d.file >= 0 && d.file < static_cast<int>(record.texts.size())
              ? record.texts[static_cast<std::size_t>(d.file)].line(d.line).size()
              : 0);
      d.column = std::min(placer.column(d), length + 1);
    }
  }
  // The statements come file by file in long runs: each run's bound is
  // looked up once.
  if (keep_inside) {
    int file = -1, bound = 1;
    for (Statement& s : record.statements) {
      if (s.file != file) file = s.file, bound = std::max(last_line(file) - 1, 1);
      s.line = std::clamp(s.line, 1, bound);
    }
  }
  for (Label& l : record.labels) on_a_line(l.file, l.line);
  for (Equ& e : record.equs) on_a_line(e.file, e.line);
  for (Cut& c : record.cuts) on_a_line(c.file, c.line);
  for (Include& inc : record.includes) {
    on_a_line(inc.file, inc.line);
    inc.column = inc.length = 0;
    if (inc.file < 0 || inc.file >= static_cast<int>(record.texts.size())) continue;
    const std::string_view line = record.texts[static_cast<std::size_t>(inc.file)].line(inc.line);
    // The string after ".include" on the line, when the line has one.
    ScanState state;
    std::vector<Token> found;
    scan_line(line, inc.line, 0, state, found);
    for (std::size_t k = 0; k + 1 < found.size(); ++k) {
      if (found[k].kind != TokenKind::directive ||
          line.substr(static_cast<std::size_t>(found[k].column - 1), static_cast<std::size_t>(found[k].length)) !=
              ".include")
        continue;
      if (found[k + 1].kind != TokenKind::string) break;
      inc.column = found[k + 1].column;
      inc.length = found[k + 1].length;
      break;
    }
  }
}

void read_files(Record& record, const Sources& sources) {
  record.texts.clear();
  record.texts.reserve(record.files.size());
  for (const File& f : record.files) {
    std::optional<std::string> bytes = read_source(sources, f.name);
    record.texts.push_back(bytes ? text_of(std::move(*bytes)) : Text{});
  }
}

}  // namespace

void complete_run_record(Record& record, const Sources& sources) {
  read_files(record, sources);
  complete(record, true);
}

void complete_codes(Record& record) {
  if (!record.stopped.empty()) record.stopped_code = code_of(record.stopped);
  for (Diagnostic& d : record.diagnostics) {
    d.code = code_of(d.message);
    if (d.code == Code::cant_open_file) d.code = Code::cant_open_include;  // counted: an include's
  }
}

void read_texts(Record& record, const Sources& sources) {
  read_files(record, sources);
  complete(record, false);
}

}  // namespace tarnel::face
