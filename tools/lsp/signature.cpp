// The forms of a mnemonic as signatures, each with the instruction table's
// row for its size, cycles and what it does.
#include "lsp/signature.h"

#include <algorithm>

#include "check/forms.h"
#include "isa/instruction_set.h"
#include "lsp/context.h"

namespace tarnel::lsp {
namespace {

// A row's operands as the forms spell them: R0..R7 as Rn, @R0 and @R1 as @Ri.
std::string collapsed(std::string_view operands) {
  std::string out;
  std::size_t start = 0;
  while (start <= operands.size()) {
    std::size_t comma = operands.find(',', start);
    if (comma == std::string_view::npos) comma = operands.size();
    const std::string_view part = operands.substr(start, comma - start);
    if (!out.empty() || start > 0) out += ',';
    if (part.size() == 2 && part[0] == 'R' && part[1] >= '0' && part[1] <= '7')
      out += "Rn";
    else if (part == "@R0" || part == "@R1")
      out += "@Ri";
    else
      out += part;
    start = comma + 1;
  }
  return out;
}

std::string plural(int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

std::string documentation_of(const std::string& mnemonic, const std::string& form) {
  const std::string name = mnemonic == "CALL" ? "LCALL" : mnemonic == "JMP" && form == "addr16" ? "LJMP" : mnemonic;
  for (const isa::Instruction& row : isa::instructions())
    if (row.mnemonic == name && collapsed(row.operands) == form)
      return std::string(row.does) + " (" + plural(row.bytes, "byte") + ", " + plural(row.cycles, "cycle") + ")";
  return "";
}

// The operand `n` of `form` is any expression (a direct address, a bit, a
// jump target).
bool takes_any_expression(const std::string& form, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n && start != std::string::npos; ++i) {
    start = form.find(',', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return false;
  const std::string part = form.substr(start, form.find(',', start) - start);
  return part == "direct" || part == "bit" || part == "rel" || part == "addr11" || part == "addr16";
}

}  // namespace

std::optional<Signatures> signature_help(const Program& program, const std::string& path, int line, int column) {
  const Context context = context_at(program, path, line, column);
  if (context.kind != Context::Kind::operands) return std::nullopt;
  const std::vector<std::string> forms = check::forms_of(context.mnemonic);
  if (forms.empty()) return std::nullopt;
  Signatures signatures;
  signatures.parameter = context.operand;
  for (const std::string& form : forms) {
    Signature signature{context.mnemonic, {}, documentation_of(context.mnemonic, form)};
    if (!form.empty()) signature.label += ' ';
    std::size_t start = 0;
    while (!form.empty() && start <= form.size()) {
      std::size_t comma = form.find(',', start);
      if (comma == std::string::npos) comma = form.size();
      const int begin = static_cast<int>(signature.label.size() + start);
      signature.parameters.emplace_back(begin, begin + static_cast<int>(comma - start));
      start = comma + 1;
    }
    signature.label += form;
    signatures.forms.push_back(std::move(signature));
  }
  // Of the forms that fit, one that names what is typed (a register, '#')
  // before one that takes any expression.
  for (const bool with_typed : {true, false}) {
    const std::vector<std::string> fitting = fitting_forms(context, with_typed);
    if (fitting.empty()) continue;
    auto chosen = fitting.front();
    if (with_typed && !context.typed.empty())
      for (const std::string& form : fitting)
        if (!takes_any_expression(form, context.operand)) {
          chosen = form;
          break;
        }
    signatures.active = static_cast<int>(std::find(forms.begin(), forms.end(), chosen) - forms.begin());
    break;
  }
  return signatures;
}

}  // namespace tarnel::lsp
