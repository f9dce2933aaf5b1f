// Where the cursor stands in a statement, as the scanner splits its line
// (in a comment or a string, in the name of an .include, in the operands
// of a mnemonic), and the completions that fit there: the operands the
// instruction table lets the mnemonic take, local labels with the address
// each reaches, the files an .include can name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lsp/program.h"

namespace tarnel::lsp {

struct Context {
  enum class Kind {
    none,          // no context: a statement's start, a directive's operands
    quiet,         // inside a comment or a string: nothing to offer
    include_name,  // inside the quotes of an .include
    operands,      // after a mnemonic
  } kind = Kind::none;
  std::string mnemonic;            // upper case, as the instruction table spells it
  bool upper = true;               // the mnemonic is written in upper case
  int operand = 0;                 // the operand the cursor is in, from 0
  std::vector<std::string> done;   // the forms of the operands before it (as check::operand_form gives them)
  std::string typed;               // the operand (or include name) typed so far, up to the cursor
  Stretch at{0, 0, 0};             // where `typed` stands
};

Context context_at(const Program& program, const std::string& path, int line, int column);

/// The operand forms of `context.mnemonic` (as check::forms_of spells them)
/// that what is typed so far fits; all of them when nothing is typed.
std::vector<std::string> fitting_forms(const Context& context, bool with_typed);

/// The completions of the context: nothing when it has none (the plain
/// completions apply), an empty list inside a comment or a string.
/// `files`: the names an .include may take (relative to the main file's
/// folder), asked for only inside the quotes of an .include.
std::optional<std::vector<Completion>> context_completions(
    const Program& program, const std::string& path, int line, int column,
    const std::function<std::vector<std::string>()>& files);

/// The regular files of `folder` and of its folders one level down (as
/// "lib/uart.inc"), and those folders as "lib/", sorted, at most `most`.
std::vector<std::string> files_in(const std::string& folder, std::size_t most = 2000);

}  // namespace tarnel::lsp
