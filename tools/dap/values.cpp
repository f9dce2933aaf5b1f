// Numbers, base64 and serial text for the debugger's messages.
#include "dap/values.h"

#include <cstdio>

namespace tarnel::dap {
namespace {

// Converts numbers and byte strings to and from text. To read a number, parse_number picks the
// base from a prefix or the last letter, and digits_in_base does the arithmetic and the range
// check. Both base64 directions share this alphabet, where a character's position is its six-bit
// value. No state is kept between calls, and the readers answer bad input with an empty optional,
// not a partial result.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<unsigned> digits_in_base(std::string_view digits, unsigned base, unsigned largest) {
  if (digits.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : digits) {
    const int d = digit_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
    value = value * base + static_cast<unsigned>(d);
    // Checked after each digit, so a long run of digits stops before it can wrap: with the limit
    // FFFFh in base 16, the value reaches at most FFFFFh.
    if (value > largest) return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

int base64_value(char c) {
  // Stopping at 64 keeps a NUL character from matching the array's terminator.
  for (int i = 0; i < 64; ++i)
    if (kBase64[i] == c) return i;
  return -1;
}

}  // namespace

std::string hex(unsigned value, int digits) {
  char text[16];
  // The width is a minimum: 100h with two digits still prints all three.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  const std::string s(text);
  return (s[0] >= 'A' ? "0" : "") + s + "h";
}

std::optional<unsigned> parse_number(std::string_view text, unsigned largest) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  // Tested before the suffixes, since hexadecimal digits can end in b or d: 0x1b is 27, not a
  // binary number.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return digits_in_base(text.substr(2), 16, largest);
  const char last = text.back();
  const std::string_view body = text.substr(0, text.size() - 1);
  if (last == 'h' || last == 'H') return digits_in_base(body, 16, largest);
  if (last == 'b' || last == 'B') return digits_in_base(body, 2, largest);
  if (last == 'o' || last == 'O' || last == 'q' || last == 'Q') return digits_in_base(body, 8, largest);
  if (last == 'd' || last == 'D') return digits_in_base(body, 10, largest);
  return digits_in_base(text, 10, largest);
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast matters where char is signed: a negative value would fill the upper bits with ones.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  std::string out;
  unsigned n = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = base64_value(c);
    if (v < 0 || padding) return std::nullopt;
    n = (n << 6) | static_cast<unsigned>(v);
    bits += 6;
    // At most one byte is complete per character. For "Zg==", 25 and 32 make 1632 in 12 bits;
    // shifted right by 4 that is 102, "f", and the 4 bits left over are dropped. Older bits stay
    // in n, but the mask hides them.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((n >> bits) & 0xFF);
    }
  }
  if (padding > 2) return std::nullopt;
  return out;
}

std::string bytes_as_text(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::optional<std::string> text_as_bytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += text[i];
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // C2h and C3h are the only lead bytes for U+0080 to U+00FF: C3h A9h gives C0h | 29h = E9h.
      // The increment consumes the second byte.
      out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace tarnel::dap
