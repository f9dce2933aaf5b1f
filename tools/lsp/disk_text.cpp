// Latin-1 maps each byte to one character (two UTF-8 bytes from 80h up,
// one UTF-16 unit always); the byte-order mark takes three bytes at the
// start of the first line and no character.
#include "lsp/disk_text.h"

#include <cstdint>
#include <cstring>

namespace tarnel::lsp {

namespace {

// Decides how an editor shows a file's bytes and converts positions between the two forms.
// shown_as picks the form for the whole file, and the other functions take that choice as `shown`,
// so one file's text and columns must all use the same value. The column functions work on one
// disk line at a time and mirror each other, adding or removing the mark's three bytes on the
// first line only.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at `at`, or 0 when none starts there.
std::size_t sequence_length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // A sequence cut off by the end of the text counts as invalid, and the reads of later bytes
  // below stay in bounds.
  if (length == 0 || at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  if (length == 1) return 1;
  const unsigned char second = byte(at + 1);
  // These second bytes would give overlong forms (E0, F0), surrogates (ED) or values above
  // U+10FFFF (F4).
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

// Eight bytes at a time while they are ASCII, as most sources are.
bool is_utf8(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    std::uint64_t eight;
    if (at + sizeof eight <= s.size()) {
      std::memcpy(&eight, s.data() + at, sizeof eight);
      // A set top bit in one of the eight bytes means non-ASCII, so a single sequence is checked
      // before the fast path is tried again.
      if ((eight & 0x8080808080808080u) == 0) {
        at += sizeof eight;
        continue;
      }
    }
    const std::size_t length = sequence_length(s, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

int latin1_units(unsigned char byte, Encoding encoding) { return encoding == Encoding::utf8 && byte >= 0x80 ? 2 : 1; }

bool has_bom(std::string_view line, bool first, Shown shown) {
  return first && shown == Shown::without_bom && line.starts_with(kBom);
}

}  // namespace

Shown shown_as(std::string_view bytes) {
  // A mark followed by bytes that are not UTF-8 falls through to latin1, where its three bytes
  // show as three characters.
  if (bytes.starts_with(kBom) && is_utf8(bytes.substr(kBom.size()))) return Shown::without_bom;
  return is_utf8(bytes) ? Shown::as_is : Shown::latin1;
}

std::string shown_text(std::string_view bytes, Shown shown) {
  if (shown == Shown::as_is) return std::string(bytes);
  if (shown == Shown::without_bom) return std::string(bytes.substr(bytes.starts_with(kBom) ? kBom.size() : 0));
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
      continue;
    }
    // Byte E9h becomes C3h A9h: the top two bits go into the lead byte, the low six into the
    // second.
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
  }
  return text;
}

int disk_column(std::string_view disk_line, bool first, int character, Encoding encoding, Shown shown) {
  if (shown == Shown::latin1) {
    int units = 0;
    std::size_t at = 0;
    for (; at < disk_line.size(); ++at) {
      const int step = latin1_units(static_cast<unsigned char>(disk_line[at]), encoding);
      // A character that falls inside a two-unit step stops before that byte: in UTF-8 units,
      // character 1 on a line starting with E9h gives column 0.
      if (units + step > character) break;
      units += step;
    }
    return static_cast<int>(at);
  }
  if (has_bom(disk_line, first, shown))
    return static_cast<int>(kBom.size()) + byte_column(disk_line.substr(kBom.size()), character, encoding);
  return byte_column(disk_line, character, encoding);
}

int shown_character(std::string_view disk_line, bool first, int column, Encoding encoding, Shown shown) {
  if (column <= 0) return 0;
  const std::size_t end =
      static_cast<std::size_t>(column) < disk_line.size() ? static_cast<std::size_t>(column) : disk_line.size();
  if (shown == Shown::latin1) {
    int units = 0;
    for (std::size_t at = 0; at < end; ++at) units += latin1_units(static_cast<unsigned char>(disk_line[at]), encoding);
    return units;
  }
  if (has_bom(disk_line, first, shown)) {
    // Columns 0 to 3 lie in or just after the mark and give character 0; column 4 is looked up as
    // byte 1 of the rest.
    const int past = column - static_cast<int>(kBom.size());
    return past <= 0 ? 0 : character_of(disk_line.substr(kBom.size()), past, encoding);
  }
  return character_of(disk_line, column, encoding);
}

}  // namespace tarnel::lsp
