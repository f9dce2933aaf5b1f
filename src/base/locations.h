// The three location counters of the statements.
#pragma once

#include <cstdint>

namespace tarnel {

/// code_loc is the address of the statement's first byte, vcode_loc that of
/// the next byte to emit, data_loc the internal RAM counter of DATA and DS.
struct Locations {
  std::uint16_t code_loc = 0;
  std::uint16_t vcode_loc = 0;
  std::uint16_t data_loc = 0;
};

}  // namespace tarnel
