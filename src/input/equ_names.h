// The EQU names as substitution looks them up: the first definition of each
// name with its text, found from a word of a line without a copy, and the
// bytes a name can start with, in the forms a scan of sixteen bytes at a
// time tests them by.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_copy.h"
#include "input/line_text.h"

namespace tarnel {

class EquNames {
 public:
  /// A name and its text. The text is followed by LineText::kBlock spare
  /// bytes, so that it can be appended a block at a time.
  struct Entry {
    std::string name;
    std::string padded_text;
    int text_length;
  };

  /// Records `name` (at least one byte) with `text`, unless the name is
  /// known already: the first definition of a name is the one that counts.
  void add(std::string_view name, std::string_view text);

  /// The entry of the one-byte name `c`, or -1.
  int find_single(unsigned char c) const { return single_[c]; }
  /// The entry of the name of n >= 2 bytes at `word`, or -1. Reads eight
  /// bytes at `word` whatever n is.
  int find_word(const char* word, std::size_t n) const { return lengths_ & length_bit(n) ? find_long(word, n) : -1; }
  const Entry& entry(int i) const { return entries_[i]; }
  /// How many names there are.
  int count() const { return static_cast<int>(entries_.size()); }

  /// True when a name starts with `c`. Blanks never do: a name that is a
  /// blank or a tab is recorded, but no word is ever compared with it.
  bool starts_name(char c) const { return first_bytes_[static_cast<unsigned char>(c)]; }
  /// The length of the longest text.
  int longest_text() const { return longest_text_; }

  // The tests that find the first bytes of names in sixteen bytes at once.
  // While there are at most kFewBytes of them each is compared (FewBytes);
  // past that, every byte of the range that holds them all is taken
  // (ByteRange), and starts_name turns away the bytes that start no name.
  // Without SIMD each byte is looked up (EachByte).
  static constexpr int kFewBytes = 4;
  using ByteRow = std::array<unsigned char, line_copy::kBlock>;  // one byte sixteen times
  enum class FirstByteTest { kFewBytes, kByteRange };
  FirstByteTest first_byte_test() const {
    return first_byte_count_ <= kFewBytes ? FirstByteTest::kFewBytes : FirstByteTest::kByteRange;
  }
#if defined(__SSE2__)
  class FewBytes {
   public:
    explicit FewBytes(const std::array<ByteRow, kFewBytes>& rows) : rows_(rows) {}
    /// 0xFF in each byte of v that is one of the first bytes.
    __m128i hits(__m128i v) const {
      const auto row = [&](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(rows_[k].data())); };
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, row(0)), _mm_cmpeq_epi8(v, row(1))),
                          _mm_or_si128(_mm_cmpeq_epi8(v, row(2)), _mm_cmpeq_epi8(v, row(3))));
    }

   private:
    const std::array<ByteRow, kFewBytes>& rows_;
  };
  class ByteRange {
   public:
    ByteRange(const ByteRow& low, const ByteRow& span)
        : low_(_mm_load_si128(reinterpret_cast<const __m128i*>(low.data()))),
          span_(_mm_load_si128(reinterpret_cast<const __m128i*>(span.data()))) {}
    /// 0xFF in each byte of v within the range.
    __m128i hits(__m128i v) const { return line_copy::at_most(_mm_sub_epi8(v, low_), span_); }

   private:
    __m128i low_, span_;
  };
  FewBytes few_bytes() const { return FewBytes(few_rows_); }
  ByteRange byte_range() const { return ByteRange(range_low_, range_span_); }
#else
  class EachByte {
   public:
    explicit EachByte(const std::array<bool, 256>& first_bytes) : first_bytes_(first_bytes) {}
    bool hit(unsigned char c) const { return first_bytes_[c]; }

   private:
    const std::array<bool, 256>& first_bytes_;
  };
  EachByte each_byte() const { return EachByte(first_bytes_); }
#endif

 private:
  // Longer names are found by a key of their length and their first and
  // last eight bytes, in open addressing, behind a filter of their lengths.
  struct NameKey {
    std::uint64_t head, tail;
    std::uint32_t length;
    bool operator==(const NameKey&) const = default;
  };
  struct Slot {
    NameKey key;
    int entry;  // -1 for an empty slot
  };
  static NameKey key_of(const char* s, std::size_t n);
  static std::size_t key_slot(const NameKey& key, int bits);
  static std::uint64_t length_bit(std::size_t n) { return std::uint64_t{1} << std::min<std::size_t>(n, 63); }
  int find_long(const char* word, std::size_t n) const;    // n >= 2, a length in lengths_
  int find_longer(const char* word, std::size_t n) const;  // find_long for n > 16
  void add_slot(const Slot& slot);
  void add_first_byte(unsigned char c);

  std::vector<Entry> entries_;
  std::array<int, 256> single_ = [] {  // the entry of each one-byte name, or -1
    std::array<int, 256> a;
    a.fill(-1);
    return a;
  }();
  std::uint64_t lengths_ = 0;  // bit min(length, 63) for the length of each longer name
  std::vector<Slot> slots_;    // 2^slot_bits_ of them, at most half full
  int slot_bits_ = 0;
  int slots_used_ = 0;
  int longest_text_ = 0;

  std::array<bool, 256> first_bytes_{};  // the first bytes of names, blanks left out
  int first_byte_count_ = 0;
  // For FewBytes: the first bytes, a row each; the rows not yet taken
  // repeat one of them. With no name yet they hold 0xFF, which
  // starts_name then turns away.
  alignas(16) std::array<ByteRow, kFewBytes> few_rows_ = [] {
    std::array<ByteRow, kFewBytes> rows;
    for (auto& row : rows) row.fill(0xFF);
    return rows;
  }();
  // For ByteRange: the low end and the span of the range of first bytes.
  alignas(16) ByteRow range_low_{};
  alignas(16) ByteRow range_span_{};
};

}  // namespace tarnel
