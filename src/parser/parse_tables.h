// What the parser holds besides its loop, derived from the grammar when the
// system is built (tarnel_lrgen writes it, and the loop itself, which is
// generated/parse_loop.h).
#pragma once

#include <cstdint>

namespace tarnel::tables {

// The automaton's size as the build derived it, for the tests to hold it
// to the builder.
extern const int kStateCount;
extern const int kTerminalCount;
// kErrorShift[state]: the state that shifting the error token leads to,
// plus 1; 0 for the states that do not shift it.
extern const std::int16_t kErrorShift[];

}  // namespace tarnel::tables
