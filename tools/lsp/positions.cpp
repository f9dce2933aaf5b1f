// One walk over the line's UTF-8 sequences, counting units.
#include "lsp/positions.h"

namespace tarnel::lsp {
namespace {

// Converts between byte columns and protocol characters on one line by walking it from the start,
// sequence by sequence. Both directions take their steps from sequence_at, so they agree on
// malformed bytes too. With UTF-8 as the encoding the two numbers are equal and only clamping is
// left.
struct Sequence {
  int bytes;
  int units;  // UTF-16 code units
};

// The sequence that starts at `at` (a valid one, or one stray byte).
Sequence sequence_at(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  int length = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  // A sequence cut off by the line's end counts as a stray byte, which also keeps the reads below
  // inside the line.
  if (length <= 1 || at + static_cast<std::size_t>(length) > s.size()) return {1, 1};
  for (int i = 1; i < length; ++i)
    if ((byte(at + static_cast<std::size_t>(i)) & 0xC0) != 0x80) return {1, 1};
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return {1, 1};  // overlong, a surrogate, or past U+10FFFF
  // Four bytes encode a character above U+FFFF, which UTF-16 writes as a surrogate pair.
  return {length, length == 4 ? 2 : 1};
}

}  // namespace

int byte_column(std::string_view line, int character, Encoding encoding) {
  const int size = static_cast<int>(line.size());
  if (character <= 0) return 0;
  if (encoding == Encoding::utf8) return character < size ? character : size;
  int units = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const Sequence seq = sequence_at(line, at);
    // If a line starts with a four-byte sequence, character 1 falls inside its pair and gives byte
    // 0; character 2 gives byte 4.
    if (units + seq.units > character) break;
    units += seq.units;
    at += static_cast<std::size_t>(seq.bytes);
  }
  return static_cast<int>(at);
}

int character_of(std::string_view line, int column, Encoding encoding) {
  const int size = static_cast<int>(line.size());
  if (column <= 0) return 0;
  if (column > size) column = size;
  if (encoding == Encoding::utf8) return column;
  int units = 0;
  std::size_t at = 0;
  // A column inside a sequence counts the whole sequence: column 1 of a two-byte one gives
  // character 1.
  while (at < static_cast<std::size_t>(column)) {
    const Sequence seq = sequence_at(line, at);
    units += seq.units;
    at += static_cast<std::size_t>(seq.bytes);
  }
  return units;
}

}  // namespace tarnel::lsp
