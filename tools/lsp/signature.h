// Signature help after a mnemonic: the operand forms it takes, from the
// instruction table, the one that fits what is typed marked, and the
// operand the cursor is in.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lsp/program.h"

namespace tarnel::lsp {

struct Signature {
  std::string label;                             // "MOV A,Rn"
  std::vector<std::pair<int, int>> parameters;   // each operand's [begin, end) in the label
  std::string documentation;                     // what it does, its size and cycles
};

struct Signatures {
  std::vector<Signature> forms;  // in the table's order
  int active = 0;                // the first form that fits what is typed so far
  int parameter = 0;             // the operand the cursor is in
};

/// Nothing outside the operands of a mnemonic.
std::optional<Signatures> signature_help(const Program& program, const std::string& path, int line, int column);

}  // namespace tarnel::lsp
