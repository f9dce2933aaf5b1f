// The assembler's vocabulary: every reserved word with its token and value,
// and the names that may follow a '.' as a directive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnel {

struct token_val {
  std::int16_t token;
  std::int16_t val;
  const char* s;
};

inline constexpr int kReservedCount = 132;
extern const token_val reserved[kReservedCount];
extern const token_val directives[1];

/// Index of the reserved word equal to `s` in any letter case, or -1.
int is_reserved(std::string_view s);
/// is_reserved for the word of `n` bytes at the start of `word`, a buffer
/// of at least 8 bytes.
int is_reserved_in(const char* word, std::size_t n);

/// Index of the directive name equal to `s` exactly (lower case), or -1.
int is_directive(std::string_view s);

}  // namespace tarnel
