// Three names at most, the rest counted.
#include "check/programs_named.h"

#include <algorithm>

namespace tarnel::check {

// Joins at most three names in the order given and adds a count of the rest; " and " stands before
// the last name only when no count follows. An empty list gives "(in )".
std::string in_programs(const std::vector<std::string>& names) {
  constexpr std::size_t kNamed = 3;
  const std::size_t shown = std::min(names.size(), kNamed);
  std::string text("(in ");
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text.append(i + 1 == shown && names.size() <= kNamed ? " and " : ", ");
    text.append(names[i]);
  }
  if (names.size() > kNamed) text.append(" and ").append(std::to_string(names.size() - kNamed)).append(" more");
  text.push_back(')');
  return text;
}

}  // namespace tarnel::check
