// What the location counter, DS, DATA, ORG, END and EQU names stand for at
// a statement: expressions computed from a program's record as the
// assembler computes them there, and the hovers that show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/program.h"

namespace tarnel::lsp {

/// The value of `text`, an expression written on `line` of `path`, as the
/// assembler reads it there: EQU names replaced by their texts first, '$'
/// the statement's address, labels their values (0 when `pass1`: ORG, DS
/// and DATA place what follows them with every label taken as 0). Nothing
/// for a text that is no expression it can compute (a register, a string,
/// a division by zero, an unknown name). `substitute` false: `text` is an
/// EQU name's text as recorded, whose names were replaced already (the
/// text put in a line is not read for names again).
std::optional<std::int16_t> value_of(const Program& program, const std::string& path, int line,
                                     std::string_view text, bool pass1, bool substitute = true);

/// `hover` (the program's own explanation of the position, if any) with
/// what the word at the position stands for when it is '$', DS, DATA, ORG,
/// END or an EQU name in a statement.
std::optional<Hover> with_values(const Program& program, const std::string& path, int line, int column,
                                 std::optional<Hover> hover);

}  // namespace tarnel::lsp
