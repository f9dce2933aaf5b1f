// The copy that starts the substitution of a line: sixteen bytes at a time,
// tabs turned to blanks, with a mask of the bytes where a name may start
// (a bit a byte, bit i for byte i) and one of the letters q and Q.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnel::line_copy {

inline constexpr int kBlock = 16;

// Sixteen times each of four bytes, or a range's low end and span.
using StopBytes = std::array<std::array<unsigned char, kBlock>, 4>;

struct BlockMasks {
  std::uint32_t stops;
  std::uint32_t qs;
};

#if defined(__SSE2__)
// An unsigned byte x is at most `limit` when min(x, limit) == x.
inline __m128i at_most(__m128i x, __m128i limit) { return _mm_cmpeq_epi8(_mm_min_epu8(x, limit), x); }

// The first bytes of the names: when there are at most four different
// ones, exactly...
class StopSet {
 public:
  explicit StopSet(const StopBytes& rows) : rows_(rows) {}
  __m128i hits(__m128i v) const {
    const auto row = [&](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(rows_[k].data())); };
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, row(0)), _mm_cmpeq_epi8(v, row(1))),
                        _mm_or_si128(_mm_cmpeq_epi8(v, row(2)), _mm_cmpeq_epi8(v, row(3))));
  }

 private:
  const StopBytes& rows_;
};

// ...else every byte of the range that holds them all.
class StopRange {
 public:
  explicit StopRange(const StopBytes& rows)
      : low_(_mm_load_si128(reinterpret_cast<const __m128i*>(rows[0].data()))),
        span_(_mm_load_si128(reinterpret_cast<const __m128i*>(rows[1].data()))) {}
  __m128i hits(__m128i v) const { return at_most(_mm_sub_epi8(v, low_), span_); }

 private:
  __m128i low_, span_;
};

/// Copies sixteen bytes from `from` to `to`; returns what the masks found.
template <class Filter>
BlockMasks copy_block(const Filter& filter, const char* from, char* to) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i tabs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
  const __m128i blanked = _mm_add_epi8(v, _mm_and_si128(tabs, _mm_set1_epi8(' ' - '\t')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), blanked);
  const __m128i qs = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('q'));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(filter.hits(v))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(qs))};
}
#else
// Without SIMD the first bytes are looked up one by one.
class StopTable {
 public:
  explicit StopTable(const std::array<bool, 256>& stops) : stops_(stops) {}
  bool hit(unsigned char c) const { return stops_[c]; }

 private:
  const std::array<bool, 256>& stops_;
};

template <class Filter>
BlockMasks copy_block(const Filter& filter, const char* from, char* to) {
  BlockMasks masks{0, 0};
  for (int i = 0; i < kBlock; ++i) {
    const unsigned char c = static_cast<unsigned char>(from[i]);
    to[i] = c == '\t' ? ' ' : static_cast<char>(c);
    if (filter.hit(c)) masks.stops |= std::uint32_t{1} << i;
    if ((c | 0x20) == 'q') masks.qs |= std::uint32_t{1} << i;
  }
  return masks;
}
#endif

}  // namespace tarnel::line_copy
