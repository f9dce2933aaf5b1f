// Expressions of tokens to their 16-bit values, and literals to their values.
#include "check/expr.h"

#include <cctype>

namespace tarnel::check {
namespace {

// Evaluates by recursive descent: evaluate hands the tokens to a Parser, whose levels expr, loose,
// tight and primary call one another and share the cursor at_. Values stay within the signed
// 16-bit range between steps. Whatever cannot be read gives an empty optional that passes up
// through every level; the cursor is not rewound, so a failed parse cannot be resumed. Number
// tokens go through read_literal, which keeps the uncut value, and words go to the caller's
// lookup.
int digit_value(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (std::isdigit(u)) return c - '0';
  if (std::isxdigit(u)) return std::tolower(u) - 'a' + 10;
  return -1;
}

// The digits of `text` in `radix`, exactly; nothing when one is beyond it.
std::optional<long long> digits_value(std::string_view text, int radix) {
  // Twelve digits fit a long long even in radix 16 (48 bits), so the loop below cannot overflow.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    const int d = digit_value(c);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * radix + d;
  }
  return value;
}

class Parser {
 public:
  // Both arguments are held by reference and must outlive the parser.
  Parser(const std::vector<Token>& tokens, const std::function<std::optional<int>(std::string_view)>& name)
      : tokens_(tokens), name_(name) {}

  std::optional<std::int16_t> whole() {
    const std::optional<int> v = expr();
    // Tokens left over make the whole thing no expression: "1 2" gives nothing, not 1.
    if (!v || at_ != tokens_.size()) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  }

 private:
  const std::vector<Token>& tokens_;
  const std::function<std::optional<int>(std::string_view)>& name_;
  std::size_t at_ = 0;

  bool next_is(std::string_view text) const {
    // A string's text comes without its quotes, so its kind must be tested or the string '+' would
    // pass for an operator.
    return at_ < tokens_.size() && tokens_[at_].kind != Token::string && tokens_[at_].text == text;
  }
  bool next_is_word(std::string_view lower) const {
    if (at_ >= tokens_.size() || tokens_[at_].kind != Token::word || tokens_[at_].text.size() != lower.size())
      return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(tokens_[at_].text[i])) != lower[i]) return false;
    return true;
  }
  // Keeps the low 16 bits as a signed number: 65535 becomes -1, 40000 becomes -25536.
  static int wrap(long long v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

  // EXPR: HB or LB over the whole rest, or the looser level.
  std::optional<int> expr() {
    for (const bool high : {true, false})
      if (next_is_word(high ? "hb" : "lb")) {
        ++at_;
        // Taking loose() here makes HB cover everything after it: HB 1234h+1 is the high byte of
        // 1235h, 12h.
        const std::optional<int> v = loose();
        if (!v) return std::nullopt;
        return high ? (static_cast<std::uint16_t>(*v) >> 8) & 0xFF : *v & 0xFF;
      }
    return loose();
  }
  std::optional<int> loose() {
    std::optional<int> v;
    if (next_is("-") || next_is("~")) {
      const bool minus = tokens_[at_++].text == "-";
      // The sign applies to the whole first product, so -2*3 is -(2*3).
      v = tight();
      if (v) v = wrap(minus ? -static_cast<long long>(*v) : ~*v);
    } else {
      v = tight();
    }
    // '|' shares a level with '+' and '-', read left to right: 1|1+1 is (1|1)+1 = 2.
    while (v && (next_is("+") || next_is("-") || next_is("|"))) {
      const char op = tokens_[at_++].text[0];
      const std::optional<int> r = tight();
      if (!r) return std::nullopt;
      v = wrap(op == '+' ? static_cast<long long>(*v) + *r : op == '-' ? static_cast<long long>(*v) - *r : *v | *r);
    }
    return v;
  }
  std::optional<int> tight() {
    std::optional<int> v = primary();
    while (v && at_ < tokens_.size() && tokens_[at_].kind == Token::punct) {
      const std::string_view op = tokens_[at_].text;
      // Other punctuation ends the product unread, so that loose() or the closing parenthesis can
      // take it.
      if (op != "*" && op != "/" && op != "%" && op != "&" && op != "^" && op != "<<" && op != ">>") break;
      ++at_;
      const std::optional<int> r = primary();
      if (!r) return std::nullopt;
      v = binary(op, *v, *r);
    }
    return v;
  }
  static std::optional<int> binary(std::string_view op, int a, int b) {
    if ((op == "/" || op == "%") && b == 0) return std::nullopt;
    // Shifting an int by a negative count, or by its width or more, is undefined in C++; this
    // keeps the count to 0..15.
    if ((op == "<<" || op == ">>") && (b < 0 || b > 15)) return std::nullopt;
    if (op == "*") return wrap(static_cast<long long>(a) * b);
    if (op == "/") return wrap(a / b);
    if (op == "%") return wrap(a % b);
    if (op == "&") return a & b;
    if (op == "^") return a ^ b;
    if (op == "<<") return wrap(static_cast<long long>(a) << b);
    return a >> b;
  }
  std::optional<int> primary() {
    if (at_ >= tokens_.size()) return std::nullopt;
    const Token& t = tokens_[at_];
    if (next_is("(")) {
      ++at_;
      // Back to the top level, so HB and LB work inside parentheses too.
      const std::optional<int> v = expr();
      if (!v || !next_is(")")) return std::nullopt;
      ++at_;
      return v;
    }
    ++at_;
    if (t.kind == Token::number) {
      const std::optional<Literal> l = read_literal(t.text);
      if (!l) return std::nullopt;
      return wrap(l->value);
    }
    if (t.kind == Token::word) {
      const std::optional<int> v = name_(t.text);
      if (!v) return std::nullopt;
      return wrap(*v);
    }
    return std::nullopt;
  }
};

}  // namespace

std::optional<Literal> read_literal(std::string_view text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  // Taken before the suffixes, or the last digit of 0x1b would pass for the binary suffix.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
    const std::optional<long long> v = digits_value(text.substr(2), 16);
    if (!v) return std::nullopt;
    return Literal{*v, false};
  }
  // A leading 0 before a further digit or suffix is not counted.
  std::string_view digits = text.size() > 1 && text[0] == '0' ? text.substr(1) : text;
  // back() has a character to read: a leading 0 is dropped only when more text follows it.
  const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(digits.back())));
  // The limit counts digits, not size: 70000 has five and is not reported, while 00FFFFh keeps one
  // of its zeros, counts five against four and is.
  int radix = 10, limit = 5;
  if (last == 'h') {
    radix = 16, limit = 4, digits.remove_suffix(1);
  } else if (last == 'o') {
    radix = 8, limit = 6, digits.remove_suffix(1);
  } else if (last == 'b' && digits.size() >= 2) {
    radix = 2, limit = 8, digits.remove_suffix(1);
  }
  if (digits.empty()) return Literal{0, false};  // "0h", "0o"
  const std::optional<long long> v = digits_value(digits, radix);
  if (!v) return std::nullopt;
  return Literal{*v, static_cast<int>(digits.size()) > limit};
}

std::optional<std::int16_t> evaluate(const std::vector<Token>& tokens,
                                     const std::function<std::optional<int>(std::string_view)>& name) {
  if (tokens.empty()) return std::nullopt;
  return Parser(tokens, name).whole();
}

}  // namespace tarnel::check
