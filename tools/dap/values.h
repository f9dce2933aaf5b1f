// Values as the debugger shows and takes them: numbers as the assembler
// writes them (5Fh, 0x5F, 95, 0101b), base64 for memory, and serial bytes
// as text, one character per byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel::dap {

/// `value` in hexadecimal as the assembler reads it: `digits` digits, an
/// "h", and a leading 0 before a letter ("0FFh", "0030h").
std::string hex(unsigned value, int digits = 2);

/// A number as the assembler writes one (0FFh, 255, 11111111b) or with a
/// 0x prefix; nothing for any other text or a value above `largest`.
std::optional<unsigned> parse_number(std::string_view text, unsigned largest = 0xFFFF);

std::string base64_encode(std::string_view bytes);
/// Nothing for text that is not base64.
std::optional<std::string> base64_decode(std::string_view text);

/// Bytes as text, each byte the character of the same number (UTF-8).
std::string bytes_as_text(std::string_view bytes);
/// The reverse: each character up to U+00FF one byte; nothing for a text
/// with a larger character or one that is not UTF-8.
std::optional<std::string> text_as_bytes(std::string_view text);

}  // namespace tarnel::dap
