// The index of the EQU names: one-byte names by their byte, longer ones by a
// hash of their key.
#include "input/equ_names.h"

#include <bit>
#include <cstring>

#include "input/char_class.h"

namespace tarnel {
namespace {

std::uint64_t load_eight(const char* s) {
  std::uint64_t v;
  std::memcpy(&v, s, sizeof v);
  return v;
}

// Byte equality of two names of n > 16 bytes.
bool same_long_name(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (load_eight(a + i) != load_eight(b + i)) return false;
  return load_eight(a + n - 8) == load_eight(b + n - 8);
}

}  // namespace

// Names of up to 16 bytes are equal when their keys are: the first and the
// last eight bytes cover them (a shorter name is its bytes, zero-padded, in
// both). Reads eight bytes at `s` whatever n is.
EquNames::NameKey EquNames::key_of(const char* s, std::size_t n) {
  if (n >= 8) return {load_eight(s), load_eight(s + n - 8), static_cast<std::uint32_t>(n)};
  const int keep = static_cast<int>(8 * n);  // bits of the first n bytes, where the byte order puts them
  const std::uint64_t mask =
      std::endian::native == std::endian::little ? (std::uint64_t{1} << keep) - 1 : ~(~std::uint64_t{0} >> keep);
  const std::uint64_t bytes = load_eight(s) & mask;
  return {bytes, bytes, static_cast<std::uint32_t>(n)};
}

// The slot of a key among 2^bits: the top bits of a multiplicative hash.
std::size_t EquNames::key_slot(const NameKey& key, int bits) {
  const std::uint64_t mixed = (key.head * 0x9E3779B97F4A7C15ull) ^ (key.tail + key.length) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// Names of up to 16 bytes are told apart by their keys alone; the rare
// longer ones have their bytes compared too, out of the common path.
int EquNames::find_long(const char* word, std::size_t n) const {
  if (n > 16) return find_longer(word, n);
  const NameKey key = key_of(word, n);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key_slot(key, slot_bits_);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry < 0) return -1;
    if (slot.key == key) return slot.entry;
  }
}

int EquNames::find_longer(const char* word, std::size_t n) const {
  const NameKey key = key_of(word, n);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key_slot(key, slot_bits_);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry < 0) return -1;
    if (slot.key == key && same_long_name(entries_[slot.entry].name.data(), word, n)) return slot.entry;
  }
}

void EquNames::add(std::string_view name, std::string_view text) {
  const unsigned char first = static_cast<unsigned char>(name[0]);
  char first_eight[8] = {};  // key_of and find_word read eight bytes
  std::copy_n(name.data(), std::min<std::size_t>(name.size(), 8), first_eight);
  const char* const key_bytes = name.size() >= 8 ? name.data() : first_eight;
  if (name.size() == 1 ? find_single(first) >= 0 : find_word(key_bytes, name.size()) >= 0) return;

  const int entry = static_cast<int>(entries_.size());
  std::string padded(text);
  padded.append(LineText::kBlock, '\0');
  entries_.push_back({std::string(name), std::move(padded), static_cast<int>(text.size())});
  longest_text_ = std::max(longest_text_, static_cast<int>(text.size()));
  if (name.size() == 1) {
    single_[first] = entry;
    if (!is_blank_char(name[0])) add_first_byte(first);
    return;
  }
  if (2 * (slots_used_ + 1) > static_cast<int>(slots_.size())) {
    std::vector<Slot> old = std::move(slots_);
    slot_bits_ = old.empty() ? 6 : slot_bits_ + 1;
    slots_.assign(std::size_t{1} << slot_bits_, Slot{{0, 0, 0}, -1});
    slots_used_ = 0;
    for (const Slot& slot : old)
      if (slot.entry >= 0) add_slot(slot);
  }
  add_slot({key_of(key_bytes, name.size()), entry});
  lengths_ |= length_bit(name.size());
  add_first_byte(first);
}

void EquNames::add_slot(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = key_slot(slot.key, slot_bits_);
  while (slots_[i].entry >= 0) i = (i + 1) & mask;
  slots_[i] = slot;
  ++slots_used_;
}

void EquNames::add_first_byte(unsigned char c) {
  if (first_bytes_[c]) return;
  first_bytes_[c] = true;
  if (first_byte_count_ == 0) {
    for (auto& row : few_rows_) row.fill(c);
  } else if (first_byte_count_ < kFewBytes) {
    few_rows_[first_byte_count_].fill(c);
  }
  const bool first = first_byte_count_++ == 0;
  const unsigned low = first ? c : std::min<unsigned>(range_low_[0], c);
  const unsigned high = first ? c : std::max<unsigned>(range_low_[0] + range_span_[0], c);
  range_low_.fill(static_cast<unsigned char>(low));
  range_span_.fill(static_cast<unsigned char>(high - low));
}

}  // namespace tarnel
