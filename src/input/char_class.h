// The classes of source bytes that EQU substitution and the scanner both go
// by. Word characters (the ASCII letters, the digits and '_') make up names;
// blanks are a blank or a tab. Every other byte, 0x80 to 0xFF included, is in
// neither class.
#pragma once

#include <array>

namespace tarnel {

enum CharClass : unsigned char { kWordChar = 1, kBlankChar = 2 };

inline constexpr std::array<unsigned char, 256> kCharClass = [] {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') a[c] = kWordChar;
  a[' '] = a['\t'] = kBlankChar;
  return a;
}();

constexpr bool is_word_char(char c) { return kCharClass[static_cast<unsigned char>(c)] & kWordChar; }
constexpr bool is_blank_char(char c) { return kCharClass[static_cast<unsigned char>(c)] & kBlankChar; }

}  // namespace tarnel
