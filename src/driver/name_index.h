// A hash map keyed by name that string views can look up without a copy.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnel {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

template <typename T>
using NameIndex = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

}  // namespace tarnel
