// The operand forms of the instructions, as the instruction table has them
// (registers R0..R7 as Rn, @R0 and @R1 as @Ri), and the form that a
// statement's operands are written in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::check {

/// A token of a line as the checker looks at it: the face's token with its
/// text (a string's without its quotes), comments left out.
struct Token {
  enum Kind { word, number, string, directive, punct };
  Kind kind;
  int column;  // 1-based, a byte of the raw line
  std::string_view text;
};

/// The forms `mnemonic` (upper case) takes, as "A,#data" or "" for none,
/// each once, in opcode order; empty for a word that is no mnemonic.
std::vector<std::string> forms_of(const std::string& mnemonic);

/// The form of the operands from tokens[from] on: a register as itself
/// (R0..R7 as Rn, @R0 and @R1 as @Ri, any other @Rn as written), '#' and
/// '/' operands as #data and /bit, any other expression as "expr", joined by
/// commas; nothing when an operand is missing or is no operand of any form.
std::optional<std::string> operand_form(const std::vector<Token>& tokens, std::size_t from);

/// True when the written form is one of `forms`.
bool form_matches(const std::string& written, const std::vector<std::string>& forms);

}  // namespace tarnel::check
