// The assembler's vocabulary: every reserved word with its token and value,
// and the names that may follow a '.' as a directive.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

/// Index of the directive name equal to `s` exactly (lower case), or -1.
int is_directive(std::string_view s);

// The index behind find_reserved. A word's key is its bytes, byte i at
// bits 8i, each with bit 0x20 set: among letters, digits and '_' (and the
// words "<<" and ">>") that folds the letter case and nothing else, and as
// no such byte is 0, the key holds the length too. The key picks one slot
// by a multiplicative hash; the multiplier was searched for so that no two
// reserved words share a slot (the table is checked when it is built).
inline constexpr std::size_t kLongestWord = 5;
inline constexpr unsigned kReservedSlotBits = 10;
inline constexpr unsigned kReservedSlots = 1u << kReservedSlotBits;
inline constexpr std::uint64_t kReservedMultiplier = 0x6aec56603b01af03ull;

/// A slot of the index: the key of its word (0 for an empty slot: no word's
/// key is 0) with the word's entry, its token and value beside it.
struct ReservedSlot {
  std::uint64_t key;
  std::int16_t index;
  std::int16_t token;
  std::int16_t val;
};
extern const std::array<ReservedSlot, kReservedSlots> kReservedIndex;

constexpr unsigned reserved_slot(std::uint64_t key) {
  return static_cast<unsigned>((key * kReservedMultiplier) >> (64 - kReservedSlotBits));
}

/// The slot of the reserved word equal to the `n` bytes at `word`, all
/// letters, digits or '_', or null; eight bytes are read from `word`
/// whatever n is.
inline const ReservedSlot* find_reserved(const char* word, std::size_t n) {
  if (n == 0 || n > kLongestWord) return nullptr;
  std::uint64_t bytes;
  std::memcpy(&bytes, word, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  const std::uint64_t key = (bytes | 0x2020202020202020ull) & ((std::uint64_t{1} << (8 * n)) - 1);
  const ReservedSlot& slot = kReservedIndex[reserved_slot(key)];
  return slot.key == key ? &slot : nullptr;
}

/// is_reserved for the `n` bytes at `word`, as find_reserved reads them.
inline int is_reserved_in(const char* word, std::size_t n) {
  const ReservedSlot* slot = find_reserved(word, n);
  return slot ? slot->index : -1;
}

}  // namespace tarnel
