// The value of an expression written as tokens, computed as the assembler
// computes it: two levels of infix operators, unary '-' and '~' on the first
// term, HB and LB, 16-bit arithmetic; nothing for what it cannot know.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "check/forms.h"

namespace tarnel::check {

/// The value of a literal as the scanner reads it, before it is cut to 16
/// bits, and whether the scanner reports it as too great; nothing for a
/// literal it reads otherwise (a digit beyond its radix, a suffix it lacks).
struct Literal {
  long long value;
  bool reported;
};
std::optional<Literal> read_literal(std::string_view text);

/// The value of `tokens` as one expression, names given by `name` (nothing
/// when unknown); nothing for a form it does not know ('$', a string, a
/// division by zero) or for no expression at all.
std::optional<std::int16_t> evaluate(const std::vector<Token>& tokens,
                                     const std::function<std::optional<int>(std::string_view)>& name);

}  // namespace tarnel::check
