// Intel HEX text in, code bytes out: data records (00), end of file (01),
// extended segment and linear addresses (02, 04); start addresses (03, 05)
// are read and left alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnel::sim {

struct HexResult {
  std::string error;  // empty when the text was read; else the fault, "line N: ..."
  std::size_t bytes = 0;  // data bytes placed
};

/// Places the data of `text` in `code`; every record is checked (digits,
/// length, checksum) and none may reach past 0FFFFh.
HexResult read_intel_hex(std::string_view text, std::array<std::uint8_t, 65536>& code);

}  // namespace tarnel::sim
