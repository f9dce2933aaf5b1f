// The Intel HEX reader.
#include "sim/intel_hex.h"

#include <vector>

namespace tarnel::sim {
namespace {

// Turns Intel HEX text into bytes of a 64 KiB code array. read_intel_hex takes one line at a time,
// record_bytes checks its digits, length byte and checksum and leaves the bytes in a reused
// vector, and the record type then decides whether they are data, a new base address or the end.
// The first fault in a line stops the reading, with the line number in the message.
int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// The record's bytes after its colon, or a message saying why there are none.
std::string record_bytes(std::string_view line, std::vector<std::uint8_t>& bytes) {
  if (line.size() % 2) return "an odd number of hexadecimal digits";
  bytes.clear();
  for (std::size_t i = 0; i < line.size(); i += 2) {
    const int high = digit(line[i]), low = digit(line[i + 1]);
    if (high < 0 || low < 0) return "a character that is not a hexadecimal digit";
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  if (bytes.size() < 5) return "a record shorter than its length, address, type and checksum";
  // The 5 are the length byte, two address bytes, type and checksum, so a record with 16 data
  // bytes has 21.
  if (bytes.size() != bytes[0] + 5u) return "a record whose length byte does not match its data";
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // The checksum is part of the sum and brings its low byte to zero: 00h + 00h + 00h + 01h + FFh
  // is 100h.
  if (sum & 0xFF) return "a wrong checksum";
  return {};
}

}  // namespace

HexResult read_intel_hex(std::string_view text, std::array<std::uint8_t, 65536>& code) {
  HexResult result;
  std::vector<std::uint8_t> bytes;
  std::uint32_t base = 0;
  bool ended = false;
  int number = 0;
  // Reads number at the moment of the call, so it names the current line. Data placed by earlier
  // records stays in code and in result.bytes.
  const auto fail = [&](const std::string& why) {
    result.error = "line " + std::to_string(number) + ": " + why;
    return result;
  };
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (ended) return fail("text after the end-of-file record");
    if (line[0] != ':') return fail("a line that does not begin with ':'");
    if (const std::string why = record_bytes(line.substr(1), bytes); !why.empty()) return fail(why);
    const unsigned length = bytes[0];
    const std::uint32_t offset = std::uint32_t{bytes[1]} << 8 | bytes[2];
    switch (bytes[3]) {
      case 0x00: {
        const std::uint32_t start = base + offset;
        if (start + length > 0x10000) return fail("data past 0FFFFh");
        for (unsigned i = 0; i < length; ++i) code[start + i] = bytes[4 + i];
        result.bytes += length;
        break;
      }
      case 0x01: ended = true; break;
      case 0x02:
        if (length != 2) return fail("an extended segment address record without two bytes");
        // Segments count in units of 16: 0100h gives the base 1000h.
        base = (std::uint32_t{bytes[4]} << 8 | bytes[5]) << 4;
        break;
      case 0x04:
        if (length != 2) return fail("an extended linear address record without two bytes");
        base = (std::uint32_t{bytes[4]} << 8 | bytes[5]) << 16;
        break;
      case 0x03: case 0x05: break;
      default: return fail("an unknown record type");
    }
  }
  if (!ended) {
    number = 0;
    result.error = "no end-of-file record: the file is cut short";
  }
  return result;
}

}  // namespace tarnel::sim
