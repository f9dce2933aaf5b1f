// The copy that starts the substitution of a line, sixteen bytes (a block)
// at a time: tabs are turned to blanks, and two masks are made, a bit a byte
// (bit i for byte i): the bytes where a name may start, as a first-byte test
// of EquNames finds them, and the letters q and Q.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnel::line_copy {

inline constexpr int kBlock = 16;

struct BlockMasks {
  std::uint32_t name_starts;
  std::uint32_t qs;
};

#if defined(__SSE2__)
// An unsigned byte x is at most `limit` when min(x, limit) == x.
inline __m128i at_most(__m128i x, __m128i limit) { return _mm_cmpeq_epi8(_mm_min_epu8(x, limit), x); }

/// Copies a block from `from` to `to`; `test.hits` marks the name starts.
template <class FirstByteTest>
BlockMasks copy_block(const FirstByteTest& test, const char* from, char* to) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i tabs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
  const __m128i blanked = _mm_add_epi8(v, _mm_and_si128(tabs, _mm_set1_epi8(' ' - '\t')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), blanked);
  const __m128i qs = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('q'));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(test.hits(v))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(qs))};
}
#else
/// Copies a block from `from` to `to`; `test.hit` marks the name starts.
template <class FirstByteTest>
BlockMasks copy_block(const FirstByteTest& test, const char* from, char* to) {
  BlockMasks masks{0, 0};
  for (int i = 0; i < kBlock; ++i) {
    const unsigned char c = static_cast<unsigned char>(from[i]);
    to[i] = c == '\t' ? ' ' : static_cast<char>(c);
    if (test.hit(c)) masks.name_starts |= std::uint32_t{1} << i;
    if ((c | 0x20) == 'q') masks.qs |= std::uint32_t{1} << i;
  }
  return masks;
}
#endif

}  // namespace tarnel::line_copy
