// A file's bytes on disk and the text an editor shows for them: the bytes
// themselves when they are UTF-8, without the byte-order mark when they
// start with one, and decoded as Latin-1 when they are not UTF-8. It
// gives that text and turns a column of the bytes into the editor's
// character and back.
#pragma once

#include <string>
#include <string_view>

#include "lsp/positions.h"

namespace tarnel::lsp {

enum class Shown { as_is, without_bom, latin1 };

/// How an editor shows `bytes`.
Shown shown_as(std::string_view bytes);

/// The text an editor shows for `bytes` (UTF-8).
std::string shown_text(std::string_view bytes, Shown shown);

/// The byte column of the bytes' line `disk_line` (its first line when
/// `first` is true) at the editor's `character`, clamped to the line.
int disk_column(std::string_view disk_line, bool first, int character, Encoding encoding, Shown shown);

/// The editor's character at byte column `column` of `disk_line`.
int shown_character(std::string_view disk_line, bool first, int column, Encoding encoding, Shown shown);

}  // namespace tarnel::lsp
