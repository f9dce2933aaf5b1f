// Instruction forms from the instruction table, and operands classified as
// the grammar tells them apart.
#include "check/forms.h"

#include <algorithm>
#include <cctype>

#include "driver/face.h"
#include "isa/instruction_set.h"

namespace tarnel::check {
namespace {

// Brings the operands of table rows and the operands of a written statement into the same
// comma-joined notation, so that they can be compared part by part. forms_of collapses a
// mnemonic's rows into distinct forms, operand_form classifies each written operand from its
// tokens, and form_matches pairs the results. From operand_kind an empty string means rejection,
// but from operand_form it means a statement without operands. Values are not examined: #5 and
// #5000 both become #data.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> split(const std::string& form) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = form.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(form.substr(start, comma - start));
  // The rest after the last comma counts even when empty, so there is at least one part. An empty
  // form gives one empty part, which lets it match itself in form_matches.
  parts.push_back(form.substr(start));
  return parts;
}

// R0..R7 as Rn, @R0 and @R1 as @Ri.
std::string collapsed(std::string_view operands) {
  std::string out;
  for (const std::string& part : split(std::string(operands))) {
    if (!out.empty()) out += ",";
    if (part.size() == 2 && part[0] == 'R' && part[1] >= '0' && part[1] <= '7')
      out += "Rn";
    else if (part == "@R0" || part == "@R1")
      out += "@Ri";
    else
      out += part;
  }
  return out;
}

// An operand of the written form: a register as itself, any expression as
// "expr"; empty when it is no operand of any form.
std::string operand_kind(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
  if (from >= to) return "";
  const Token& first = tokens[from];
  auto reg = [&](std::size_t k) -> std::string {
    if (k >= to || tokens[k].kind != Token::word) return "";
    const face::Word* word = face::find_word(tokens[k].text);
    return word && word->kind == face::WordKind::reg ? upper(tokens[k].text) : "";
  };
  if (first.kind == Token::punct && first.text == "@") {
    const std::string r = reg(from + 1);
    if (to - from == 2 && (r == "R0" || r == "R1")) return "@Ri";
    if (to - from == 2 && (r.size() == 2 && r[0] == 'R')) return "@" + r;
    if (to - from == 2 && r == "DPTR") return "@DPTR";
    if (to - from == 4 && r == "A" && tokens[from + 2].text == "+" &&
        (reg(from + 3) == "DPTR" || reg(from + 3) == "PC"))
      return "@A+" + reg(from + 3);
    return "";
  }
  if (to - from == 1) {
    const std::string r = reg(from);
    if (!r.empty()) return r.size() == 2 && r[0] == 'R' && r[1] >= '0' && r[1] <= '7' ? "Rn" : r;
  }
  // An expression: names, numbers, strings and the operators, no register.
  for (std::size_t k = from; k < to; ++k) {
    // A lone register has already returned above, so a register found here is part of something
    // larger, such as A+1, and rules the operand out.
    if (!reg(k).empty()) return "";
    if (tokens[k].kind == Token::punct &&
        std::string_view("#/+-*%&|^~()$.<<>>").find(tokens[k].text) == std::string_view::npos)
      return "";
    if (tokens[k].kind == Token::directive) return "";
  }
  if (first.kind == Token::punct && first.text == "#") return to - from > 1 ? "#data" : "";
  if (first.kind == Token::punct && first.text == "/") return to - from > 1 ? "/bit" : "";
  return "expr";
}

bool kind_matches(const std::string& written, const std::string& form) {
  if (written == form) return true;
  if (written == "#data") return form == "#data16";
  // The tokens of an expression don't tell an address from a bit or a jump target, so it fits each
  // of these kinds.
  if (written == "expr")
    return form == "direct" || form == "bit" || form == "rel" || form == "addr11" || form == "addr16";
  return false;
}

}  // namespace

// Rows that differ only in the register number collapse into one form: A,R0 to A,R7 give a single
// A,Rn. An unknown word gives an empty list, which matches nothing, while a mnemonic without
// operands gives a list holding one empty form.
std::vector<std::string> forms_of(const std::string& mnemonic) {
  const std::string name = mnemonic == "CALL" ? "LCALL" : mnemonic;
  std::vector<std::string> forms;
  for (const auto& row : isa::instructions()) {
    if (row.mnemonic != name) continue;
    const std::string form = collapsed(row.operands);
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
  }
  if (mnemonic == "JMP") forms.push_back("addr16");  // assembled as LJMP
  return forms;
}

std::optional<std::string> operand_form(const std::vector<Token>& tokens, std::size_t from) {
  std::string form;
  if (from >= tokens.size()) return form;
  std::size_t start = from;
  // k runs one past the last token so that the end closes the final operand as a comma would. The
  // tokens A , # 5 are cut at k = 1 and k = 4, giving "A,#data"; after a trailing comma the last
  // range is empty and the result is nothing.
  for (std::size_t k = from; k <= tokens.size(); ++k) {
    if (k < tokens.size() && !(tokens[k].kind == Token::punct && tokens[k].text == ",")) continue;
    const std::string kind = operand_kind(tokens, start, k);
    if (kind.empty()) return std::nullopt;
    form += (start == from ? "" : ",") + kind;
    start = k + 1;
  }
  return form;
}

bool form_matches(const std::string& written, const std::vector<std::string>& forms) {
  const std::vector<std::string> parts = split(written);
  for (const std::string& form : forms) {
    const std::vector<std::string> wanted = split(form);
    if (wanted.size() != parts.size()) continue;
    bool all = true;
    for (std::size_t i = 0; i < parts.size() && all; ++i) all = kind_matches(parts[i], wanted[i]);
    if (all) return true;
  }
  return false;
}

}  // namespace tarnel::check
