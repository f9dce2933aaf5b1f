// A hash map keyed by name that string views can look up without a copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnel {

// Names are short: eight bytes at a time, multiplied in, with the length.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = n * 0x9E3779B97F4A7C15ull;
    for (; n >= 8; n -= 8, p += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, p, 8);
      h = (h ^ eight) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    std::uint64_t rest = 0;
    for (std::size_t i = 0; i < n; ++i) rest |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    h = (h ^ rest) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

template <typename T>
using NameIndex = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

}  // namespace tarnel
