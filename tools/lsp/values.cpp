// Expressions of a statement computed as the assembler computes them (EQU
// substitution on the words of the text, then the checker's evaluator over
// the scanner's tokens), and the hovers on '$', DS, DATA, ORG, END and EQU
// names that show the values.
#include "lsp/values.h"

#include <vector>

#include "check/expr.h"
#include "check/forms.h"
#include "lsp/text.h"

namespace tarnel::lsp {
namespace {

// Works out what the words of an assembler statement stand for and turns the results into hover
// lines. with_values finds the token under the cursor and builds the lines for it, with helpers
// that take their numbers from value_of and the program's record. value_of scans an expression
// again, after EQU substitution where asked, and gives its tokens to the checker's evaluator with
// a lookup for labels. The record is only read here. Lines and columns passed in count from 0,
// those stored in records and tokens from 1.
std::string shown(std::int16_t value) {
  // The cast shows a negative result as its 16-bit pattern: -1 becomes 65535 (FFFFh).
  const auto u = static_cast<std::uint16_t>(value);
  return std::to_string(u) + " (" + hex(u, 4) + "h)";
}

const face::Equ* equ_named(const face::Record& record, std::string_view name) {
  for (const face::Equ& equ : record.equs)
    if (equ.name == name) return &equ;
  return nullptr;
}

// The text as the scanner gets it: every word equal to an EQU name
// replaced by the first definition's text, every blank or tab one blank.
std::string substituted(const face::Record& record, std::string_view text) {
  std::string out;
  for (const face::EquWord& w : face::equ_words(text)) {
    const std::string_view word = text.substr(static_cast<std::size_t>(w.column - 1), static_cast<std::size_t>(w.length));
    if (word == " " || word == "\t") {
      out += ' ';
    } else if (const face::Equ* equ = equ_named(record, word)) {
      // The text goes in bare, without parentheses, and is not searched for names again: with BASE
      // as 8+2, BASE*2 becomes 8+2*2, which is 12.
      out += equ->text;
    } else {
      out += word;
    }
  }
  return out;
}

// The value a local reference reaches from `code_loc`, as the symbol table
// picks it; nothing when it reaches none.
std::optional<int> local_value(const face::Record& record, std::string_view reference, std::uint16_t code_loc) {
  // A reference is a two-character label name and a direction letter: "_1f" looks for labels named
  // "_1". Anything of another length reaches none.
  if (reference.size() != 3) return std::nullopt;
  const std::string_view stem = reference.substr(0, 2);
  const char direction = static_cast<char>(reference[2] | 0x20);
  std::optional<int> best;
  for (const face::Label& label : record.labels) {
    if (label.name != stem) continue;
    // Forward takes the lowest address strictly above the statement, backward the highest at or
    // below it. With the label at 2, 8 and 12 and code_loc 8, 'f' gives 12 and 'b' gives 8.
    if (direction == 'f' && label.value > code_loc && (!best || label.value <= *best)) best = label.value;
    if (direction == 'b' && label.value <= code_loc && (!best || label.value >= *best)) best = label.value;
  }
  return best;
}

// The token of `line` (0-based) that holds byte `column`, or that ends
// there when it is a name or '$' and no name starts there.
const face::Token* token_at(const face::Tokens& tokens, std::string_view text, int line, int column) {
  if (line < 0 || line >= static_cast<int>(tokens.lines.size())) return nullptr;
  const face::LineTokens& here = tokens.lines[static_cast<std::size_t>(line)];
  const face::Token* inside = nullptr;
  const face::Token* ending = nullptr;
  for (int k = here.first; k < here.first + here.count; ++k) {
    const face::Token& token = tokens.tokens[static_cast<std::size_t>(k)];
    const int begin = token.column - 1, end = begin + token.length;
    if (begin <= column && column < end) inside = &token;
    if (end == column) ending = &token;
  }
  const bool ending_counts =
      ending && (ending->kind == face::TokenKind::name ||
                 (ending->kind == face::TokenKind::punct && text.substr(static_cast<std::size_t>(ending->column - 1), 1) == "$"));
  // A name or '$' that ends at the cursor beats punctuation or a number starting there, but not a
  // name starting there, so "$+1" with the cursor after '$' still gives '$'.
  if (ending_counts && !(inside && inside->kind == face::TokenKind::name)) return ending;
  return inside ? inside : ending;
}

// The EQU defined on `line` of `path`, when `column` is on its name.
const face::Equ* equ_defined_at(const Program& program, const std::string& path, int line, int column) {
  // The name is taken to start in column 0, so for SIZE columns 0 to 4 match, 4 being the spot
  // right behind it. The first EQU found on the line settles the answer, even when the column is
  // off its name.
  for (const face::Equ& equ : program.result().record.equs)
    if (equ.line - 1 == line && program.path_of_record(equ.file) == path)
      return column <= static_cast<int>(equ.name.size()) ? &equ : nullptr;
  return nullptr;
}

// The code of `line` after the token `after` up to its comment.
std::string_view code_after(const face::Tokens& tokens, std::string_view text, int line, const face::Token& after) {
  const face::LineTokens& here = tokens.lines[static_cast<std::size_t>(line)];
  const int begin = after.column - 1 + after.length;
  int end = begin;
  for (int k = here.first; k < here.first + here.count; ++k) {
    const face::Token& token = tokens.tokens[static_cast<std::size_t>(k)];
    // Only tokens push the end outward, so blanks before a comment drop out: "DS 4 ; n" gives " 4"
    // for DS. With nothing behind the token the view is empty.
    if (token.kind != face::TokenKind::comment && token.column - 1 >= begin) end = token.column - 1 + token.length;
  }
  if (end > static_cast<int>(text.size())) end = static_cast<int>(text.size());
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// The label a DS line defines.
const face::Label* label_on(const Program& program, const std::string& path, int line) {
  // Code labels are passed over, since ds_line shows the value as an internal RAM address.
  for (const face::Label& label : program.result().record.labels)
    if (label.line - 1 == line && program.path_of_record(label.file) == path && label.kind != face::LabelKind::code)
      return &label;
  return nullptr;
}

// Compares the target with the address of the line's first statement to tell a forward move from
// one that does nothing. Without a value there is no line at all, so the hover stays as it was.
std::optional<std::string> org_line(const Program& program, const std::string& path, int line,
                                    std::optional<std::int16_t> value) {
  const auto& record = program.result().record;
  const std::vector<int>& here = program.statements_on(path, line);
  if (!value) return std::nullopt;
  const auto target = static_cast<std::uint16_t>(*value);
  if (here.empty()) return "ORG " + hex(target, 4) + "h: the location counter goes to " + hex(target, 4) + "h";
  const face::Statement& s = record.statements[static_cast<std::size_t>(here.front())];
  if (target < s.address)
    return "ORG " + hex(target, 4) + "h is behind the location counter, " + hex(s.address, 4) + "h: it moves nothing";
  std::string text = "ORG " + hex(target, 4) + "h: the location counter goes from " + hex(s.address, 4) + "h to " +
                     hex(target, 4) + "h";
  // The statement's own size is the fill: after one NOP, ORG 10h goes from 1 to 16 and takes 15
  // bytes.
  if (s.size > 0) text += ", " + std::to_string(s.size) + (s.size == 1 ? " byte" : " bytes") + " of 0FFh fill";
  return text;
}

std::string ds_line(const Program& program, const std::string& path, int line, std::string_view operand) {
  const face::Label* label = label_on(program, path, line);
  std::optional<int> size = 1;
  if (!blank(operand)) {
    const auto v = value_of(program, path, line, operand, true);
    // Only the low byte counts: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
    size = v ? std::optional<int>(*v & 0xFF) : std::nullopt;
  }
  if (!label) return "DS without a label reserves nothing";
  const std::string at = label->name + " = " + hex(label->value, 2) + "h";
  if (!size) return at + ": DS reserves internal RAM from " + hex(label->value, 2) + "h";
  // Size 0 has to leave here, since the unsigned subtraction below would wrap for a label at 0.
  if (*size == 0) return at + ": DS reserves nothing (its size is taken modulo 256)";
  // The end is not cut to a byte: F0h with 32 bytes ends at 10Fh, and addresses above FFh are
  // printed with four digits.
  const unsigned last = label->value + static_cast<unsigned>(*size) - 1;
  return at + ": DS reserves " + std::to_string(*size) + (*size == 1 ? " byte" : " bytes") + " of internal RAM, " +
         hex(label->value, 2) + "h" + (*size > 1 ? ".." + hex(last, last > 0xFF ? 4 : 2) + "h" : "") +
         "; the next DS starts at " + hex(last + 1, last + 1 > 0xFF ? 4 : 2) + "h";
}

// Unlike org_line, this gives a general line even without a value. 130h is shown as 30h with a
// note of the full value.
std::string data_line(std::optional<std::int16_t> value) {
  if (!value) return "DATA: the next DS reserves from its value, cut to a byte";
  const auto v = static_cast<std::uint16_t>(*value);
  std::string text = "DATA " + hex(v & 0xFF, 2) + "h: the next DS reserves from " + hex(v & 0xFF, 2) + "h";
  if (v > 0xFF) text += " (" + hex(v, 4) + "h cut to a byte)";
  return text;
}

// The operand of `line` that holds the token `at`: from the token after
// the last comma or reserved word before it to the next comma, a '#' or
// '/' in front left out.
std::string_view operand_around(const face::Tokens& tokens, std::string_view text, int line, const face::Token& at) {
  const face::LineTokens& here = tokens.lines[static_cast<std::size_t>(line)];
  int begin = -1, end = -1;
  for (int k = here.first; k < here.first + here.count; ++k) {
    const face::Token& token = tokens.tokens[static_cast<std::size_t>(k)];
    if (token.kind == face::TokenKind::comment) break;
    const std::string_view t = text.substr(static_cast<std::size_t>(token.column - 1), static_cast<std::size_t>(token.length));
    // Reserved words such as registers bound an operand, but operator words and hb and lb belong
    // to the expression.
    const bool stop = (token.kind == face::TokenKind::punct && (t == "," || t == ":")) ||
                      (token.kind == face::TokenKind::name && face::find_word(t) &&
                       face::find_word(t)->kind != face::WordKind::op && lower(t) != "hb" && lower(t) != "lb") ||
                      token.kind == face::TokenKind::directive;
    if (token.column < at.column) {
      // A boundary before the token throws away what was gathered, so only the last operand before
      // it counts. In "MOV A,#SIZE*2" the comma resets, '#' is skipped, and the view starts at
      // SIZE.
      if (stop) begin = -1, end = -1;
      else if (begin < 0 && !(token.kind == face::TokenKind::punct && (t == "#" || t == "/"))) begin = token.column - 1;
      continue;
    }
    if (stop) break;
    if (begin < 0) begin = token.column - 1;
    end = token.column - 1 + token.length;
  }
  // If the token is itself a boundary, the end was never set and the result is empty.
  if (begin < 0 || end < begin) return {};
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Adds the name's value, then a second line when the operand around it computes to something else
// than that value would suggest. The caller must have checked that path has a text, which is
// dereferenced here unchecked.
void add_equ_value(const Program& program, const std::string& path, int line, const face::Token& at,
                   std::string_view name, Hover& hover) {
  const auto& record = program.result().record;
  const face::Equ* equ = equ_named(record, name);
  if (!equ) return;
  const auto value = value_of(program, path, line, equ->text, false, false);
  if (!value) return;
  const bool plain = equ->text.find_first_not_of("0123456789") == std::string::npos;  // its value is its text
  if (!plain) hover.lines.push_back("= " + shown(*value));
  const auto& tokens = program.tokens_of(path);
  const std::string_view text = program.text(path)->line(line);
  const std::string_view operand = operand_around(tokens, text, line, at);
  if (operand.empty() || operand.size() == name.size()) return;
  // The pointer difference works only because operand is a view into text; a copy would break it.
  const std::size_t offset = static_cast<std::size_t>(at.column - 1) - static_cast<std::size_t>(operand.data() - text.data());
  if (offset + name.size() > operand.size()) return;
  const auto read = value_of(program, path, line, operand, false);
  // The same operand with the name standing for its value.
  std::string as_value(operand);
  // With SIZE as 8+2, SIZE*2 is read as 8+2*2 = 12, while the trial text "(10)*2" gives 20. Only
  // the occurrence under the cursor is replaced; others of the same name still go through plain
  // substitution.
  std::string number = std::to_string(static_cast<std::uint16_t>(*value));
  number.insert(number.begin(), '(');
  number.push_back(')');
  as_value.replace(offset, name.size(), number);
  const auto meant = value_of(program, path, line, as_value, false);
  // Both readings must compute and differ: SIZE+2 is 12 either way and adds nothing.
  if (read && meant && *read != *meant)
    hover.lines.push_back("here " + std::string(operand) + " is " + shown(*read) + ", not " +
                          std::to_string(static_cast<std::uint16_t>(*meant)) +
                          ": the text replaces the name before the expression is read");
}

}  // namespace

std::optional<std::int16_t> value_of(const Program& program, const std::string& path, int line,
                                     std::string_view text, bool pass1, bool substitute) {
  const face::Record& record = program.result().record;
  const face::Text read = face::read_text(substitute ? substituted(record, text) : std::string(text));
  const face::Tokens tokens = face::tokens(read);
  const std::uint16_t code_loc = program.location_at(path, line);
  // '$' goes to the evaluator as a number literal. The leading 0 keeps an address such as FFF0h
  // from looking like a name: it becomes 0FFF0h.
  std::string location = hex(code_loc, 4);
  location.insert(location.begin(), '0');
  location.push_back('h');
  std::vector<check::Token> expression;
  for (const face::Token& token : tokens.tokens) {
    const std::string_view t = face::token_text(read, token);
    switch (token.kind) {
      case face::TokenKind::comment:
        continue;
      case face::TokenKind::name:
        expression.push_back({check::Token::word, token.column, t});
        break;
      case face::TokenKind::number:
        expression.push_back({check::Token::number, token.column, t});
        break;
      case face::TokenKind::punct:
        if (t == "$")
          expression.push_back({check::Token::number, token.column, location});
        else
          expression.push_back({check::Token::punct, token.column, t});
        break;
      default:
        return std::nullopt;  // a string or a directive
    }
  }
  return check::evaluate(expression, [&](std::string_view name) -> std::optional<int> {
    if (face::find_word(name)) return std::nullopt;
    if (!name.empty() && name[0] == '_') {
      // In pass 1 a local reference counts as 0 without a search, even if no label matches, while
      // an ordinary name must still exist as a label.
      if (pass1) return 0;
      return local_value(record, name, code_loc);
    }
    for (const face::Label& label : record.labels)
      if (label.name == name) return pass1 ? 0 : label.value;
    return std::nullopt;
  });
}

std::optional<Hover> with_values(const Program& program, const std::string& path, int line, int column,
                                 std::optional<Hover> hover) {
  const auto file = program.text(path);
  if (!file) return hover;
  const face::Tokens& tokens = program.tokens_of(path);
  if (line < 0 || line >= static_cast<int>(tokens.lines.size())) return hover;
  const std::string_view text = file->line(line);
  const bool definition = tokens.lines[static_cast<std::size_t>(line)].definition;
  // A definition line never reaches the token lookup below, so only its name gets a value, and a
  // '$' in its text keeps the hover it had.
  if (definition) {  // the line's tokens are those of its text
    if (const face::Equ* equ = equ_defined_at(program, path, line, column); equ && hover) {
      if (auto value = value_of(program, path, line, equ->text, false, false);
          value && equ->text.find_first_not_of("0123456789") != std::string::npos)
        hover->lines.push_back("= " + shown(*value));
    }
    return hover;
  }
  const face::Token* at = token_at(tokens, text, line, column);
  if (!at) return hover;
  const std::string_view word =
      text.substr(static_cast<std::size_t>(at->column - 1), static_cast<std::size_t>(at->length));
  const Place place{path, {line, at->column - 1, at->column - 1 + at->length}};
  // Starts a hover on the word if there was none; otherwise the new line goes below those already
  // there, such as the bytes of an ORG.
  auto add = [&](std::string what) {
    if (!hover) hover = Hover{place, {}};
    hover->lines.push_back(std::move(what));
  };
  if (at->kind == face::TokenKind::punct && word == "$") {
    const std::uint16_t loc = program.location_at(path, line);
    hover = Hover{place, {"$ = " + hex(loc, 4) + "h, the address of this statement's first byte"}};
    return hover;
  }
  if (at->kind != face::TokenKind::name) return hover;
  const face::Word* reserved = face::find_word(word);
  if (!reserved) {
    // An EQU name only extends a hover that exists; a name that is no EQU is dropped by
    // add_equ_value.
    if (hover) add_equ_value(program, path, line, *at, word, *hover);
    return hover;
  }
  if (reserved->kind != face::WordKind::keyword) return hover;
  const std::string keyword = lower(word);
  const std::string_view operand = code_after(tokens, text, line, *at);
  if (keyword == "org") {
    if (auto what = org_line(program, path, line, value_of(program, path, line, operand, true))) add(*what);
  } else if (keyword == "ds") {
    add(ds_line(program, path, line, operand));
  } else if (keyword == "data") {
    add(data_line(value_of(program, path, line, operand, true)));
  } else if (keyword == "end") {
    hover = Hover{place,
                  {"END at " + hex(program.location_at(path, line), 4) +
                   "h ends nothing: the lines after it are assembled as well, to the end of the source"}};
  }
  return hover;
}

}  // namespace tarnel::lsp
