// Numbers and words as the server writes them in its answers: hexadecimal
// digits of a byte or an address, and a word in one letter case.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnel::lsp {

/// `value` (its low 16 bits) in `digits` upper-case hexadecimal digits at least.
inline std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value & 0xFFFFu);
  return text;
}

/// `text` with its ASCII letters in lower case.
inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

/// `text` with its ASCII letters in upper case.
inline std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

}  // namespace tarnel::lsp
