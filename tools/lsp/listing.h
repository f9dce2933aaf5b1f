// The listing inside the editor: each statement's address (and, on
// request, its bytes) at the start of its line, as plain data.
#pragma once

#include <string>
#include <vector>

#include "lsp/program.h"

namespace tarnel::lsp {

/// What the start of a line shows: "0010", or "0010 74 01" with bytes.
struct LineHint {
  int line;  // counted from 0
  std::string text;
};

/// The hints of the lines `first` to `last` (counted from 0) of `path`:
/// each line that ends a listed statement, with the address of its first
/// reading's first byte as the listing prints it (four hex digits), and
/// with `bytes` its code bytes as the listing's first line of it shows
/// them (at most 12, then "...").
std::vector<LineHint> line_hints(const Program& program, const std::string& path, int first, int last, bool bytes);

}  // namespace tarnel::lsp
