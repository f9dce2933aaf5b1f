// Columns in the protocol's units: a position's character counts UTF-16
// code units by default, UTF-8 bytes when the client and server agree on
// it. The analysis counts bytes; these turn one into the other on one line.
// Bytes that are not UTF-8 count as one unit each.
#pragma once

#include <string_view>

namespace tarnel::lsp {

enum class Encoding { utf8, utf16 };

/// The byte column of `character` in `line`, clamped to the line's end; a
/// character inside a multi-unit sequence gives that sequence's start.
int byte_column(std::string_view line, int character, Encoding encoding);

/// The character of the byte column `column` of `line` (clamped).
int character_of(std::string_view line, int column, Encoding encoding);

}  // namespace tarnel::lsp
