// The cursor's place in its statement read from the scanner's tokens of
// the line, and the completions of that place from the instruction table
// and the record's labels and EQU names.
#include "lsp/context.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "check/forms.h"
#include "lsp/text.h"
#include "lsp/values.h"

namespace tarnel::lsp {
namespace {

// Only ASCII letters change, so digits, '@', '#' and '+' pass through and "@R0" becomes "@r0". The
// comparison is done by hand and does not depend on the locale.
std::string cased(std::string_view text, bool up) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(up ? (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return out;
}

// Splits a form of the instruction table at its commas, so "A,#data" gives "A" and "#data". An
// empty form gives no parts rather than one empty part; fitting_forms recognises an instruction
// without operands by that.
std::vector<std::string> parts_of(const std::string& form) {
  std::vector<std::string> parts;
  if (form.empty()) return parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = form.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(form.substr(start, comma - start));
  parts.push_back(form.substr(start));
  return parts;
}

// substr clamps to the length of `of`, so a `typed` longer than `of` compares unequal, and an
// empty one is a prefix of anything.
bool is_prefix(std::string_view typed, std::string_view of) { return of.substr(0, typed.size()) == typed; }

// Whether an operand begun as `typed` can still become one of the form `part`.
bool typed_fits(std::string_view typed, const std::string& part) {
  // The comparisons below are against the table's upper-case spelling, so "@r" and "@R" are judged
  // alike.
  const std::string u = upper(typed);
  if (u.empty()) return true;
  // Only the '#' is checked, because any expression may follow it. #data and #data16 therefore
  // both stay possible however much is typed.
  if (part[0] == '#') return u[0] == '#';
  if (part == "/bit") return u[0] == '/';
  if (part == "@Ri") return is_prefix(u, "@R0") || is_prefix(u, "@R1");
  // These operands have one fixed spelling, so the typed text must be a beginning of it: "A" still
  // fits both A and AB, while "AB" no longer fits A.
  if (part[0] == '@' || part == "A" || part == "AB" || part == "C" || part == "DPTR" || part == "PC")
    return is_prefix(u, part);
  // A lone "R" may still become a register, and R0 to R7 are complete. "R8" fails here, but can go
  // on as a symbol name in the parts handled below.
  if (part == "Rn") return u == "R" || (u.size() == 2 && u[0] == 'R' && u[1] >= '0' && u[1] <= '7');
  // What remains are parts written as an expression or a name, such as direct, bit, rel and
  // addr16. Text that begins with the mark of another operand kind, or that is a register's
  // reserved word, cannot become one of them.
  const face::Word* word = face::find_word(typed);
  return u[0] != '#' && u[0] != '@' && u[0] != '/' && !(word && word->kind == face::WordKind::reg);
}

// Translates the scanner's token kinds into those check::operand_form reads. Every kind not named
// here counts as punctuation.
check::Token::Kind kind_of(face::TokenKind kind) {
  switch (kind) {
    case face::TokenKind::name:
      return check::Token::word;
    case face::TokenKind::number:
      return check::Token::number;
    case face::TokenKind::string:
      return check::Token::string;
    case face::TokenKind::directive:
      return check::Token::directive;
    default:
      return check::Token::punct;
  }
}

// Tells whether a string or comment token has its closing mark, which decides if a cursor right
// behind it is still inside. One character cannot hold both marks, so a lone quote is open. A '}'
// closes only a block comment: in "; a }" or "// a }" it is ordinary text and the comment runs on.
// The length check also keeps the look at begin + 1 within the token.
bool ends_closed(std::string_view text, int begin, int end, face::TokenKind kind) {
  if (end - begin < 2) return false;
  const char last = text[static_cast<std::size_t>(end - 1)];
  if (kind == face::TokenKind::string) return last == '"' || last == '\'';
  const char first = text[static_cast<std::size_t>(begin)];
  return last == '}' && first != ';' && !(first == '/' && text[static_cast<std::size_t>(begin) + 1] == '/');
}

}  // namespace

Context context_at(const Program& program, const std::string& path, int line, int column) {
  Context context;
  const auto file = program.text(path);
  const face::Tokens& tokens = program.tokens_of(path);
  // An unknown file or a line out of range gives the default context, kind none, before any token
  // is read.
  if (!file || line < 0 || line >= static_cast<int>(tokens.lines.size())) return context;
  const face::LineTokens& here = tokens.lines[static_cast<std::size_t>(line)];
  const std::string_view text = file->line(line);
  // Clamping keeps every later substr and index within the line, even if the editor's column lies
  // past its end.
  column = std::clamp(column, 0, static_cast<int>(text.size()));
  const auto token = [&](int k) -> const face::Token& { return tokens.tokens[static_cast<std::size_t>(k)]; };
  const int stop = here.first + here.count;

  // Comments and strings, and the name of an .include.
  for (int k = here.first; k < stop; ++k) {
    const face::Token& t = token(k);
    if (t.kind != face::TokenKind::comment && t.kind != face::TokenKind::string) continue;
    // Token columns count from 1 and the cursor's from 0, so the token covers [begin, end) in
    // cursor terms.
    const int begin = t.column - 1, end = begin + t.length;
    // A block comment carried over from the line above has no opening mark here, so column 0 is
    // already inside it. For other tokens a cursor at `begin` still stands in front.
    const bool starts_inside = here.continued && k == here.first && begin == 0;
    // At `end` the closing mark decides. In "MOV A,#'a'" a cursor behind the last quote is
    // outside, but behind an unclosed quote, or at the end of a ';' comment, it is still inside.
    const bool inside = (begin < column || (starts_inside && column == 0)) &&
                        (column < end || (column == end && !ends_closed(text, begin, end, t.kind)));
    if (!inside) continue;
    // The string names a file only when the token directly before it is the directive, in either
    // case. The test on k keeps token(k - 1) on this line.
    if (t.kind == face::TokenKind::string && k > here.first && token(k - 1).kind == face::TokenKind::directive &&
        upper(text.substr(static_cast<std::size_t>(token(k - 1).column - 1),
                          static_cast<std::size_t>(token(k - 1).length))) == ".INCLUDE") {
      context.kind = Context::Kind::include_name;
      // The stretch starts behind the opening quote and ends at the cursor, so a completion
      // replaces neither the quote nor what follows the cursor.
      context.at = {line, begin + 1, column};
      context.typed = std::string(text.substr(static_cast<std::size_t>(begin + 1), static_cast<std::size_t>(column - begin - 1)));
      return context;
    }
    context.kind = Context::Kind::quiet;
    return context;
  }

  // A label, then the mnemonic; an EQU's text may be any text.
  int k = here.first;
  // This must come after the comment and string loop, so that the comment of an EQU line still
  // gives quiet and only the rest of the line gives no context.
  if (here.continued || here.definition) return context;
  auto word_of = [&](int at) {
    const face::Token& t = token(at);
    return text.substr(static_cast<std::size_t>(t.column - 1), static_cast<std::size_t>(t.length));
  };
  // A block comment closed on the line ("{ c } MOV", "lbl: { c } MOV") stands for a blank.
  const auto past_comments = [&] {
    while (k < stop && token(k).kind == face::TokenKind::comment) ++k;
  };
  past_comments();
  // A name followed by ':' is a label, and both tokens are passed. Without the colon the name
  // itself has to be the mnemonic.
  if (k + 1 < stop && token(k).kind == face::TokenKind::name && word_of(k + 1) == ":") k += 2;
  past_comments();
  if (k >= stop || token(k).kind != face::TokenKind::name) return context;
  const face::Word* word = face::find_word(word_of(k));
  if (!word || word->kind != face::WordKind::mnemonic) return context;
  const face::Token& mnemonic = token(k);
  // While the cursor touches the mnemonic, the mnemonic is still being typed. In "  NOP" the word
  // ends at column 5, so column 5 gives no context and column 6, behind a space, gives operands.
  if (column <= mnemonic.column - 1 + mnemonic.length) return context;
  context.kind = Context::Kind::operands;
  context.mnemonic = upper(word_of(k));
  // The first letter alone decides the case of what is offered, so "Mov" counts as upper case.
  context.upper = word_of(k)[0] >= 'A' && word_of(k)[0] <= 'Z';

  // The operands up to the cursor, split at their commas.
  int start = mnemonic.column - 1 + mnemonic.length;
  std::vector<check::Token> operand;
  // Tokens that start at or after the cursor are ignored, so operands already written to its right
  // do not influence the context.
  for (++k; k < stop && token(k).column - 1 < column && token(k).kind != face::TokenKind::comment; ++k) {
    const face::Token& t = token(k);
    // A comma closes an operand only when it lies wholly before the cursor. Each one adds one
    // entry to `done` and one to `operand`, so done.size() equals `operand`, and fitting_forms can
    // index `done` without a check. An operand with no recognised form is entered as "?" to keep
    // that count.
    if (word_of(k) == "," && t.column - 1 + t.length <= column) {
      const auto form = check::operand_form(operand, 0);
      context.done.push_back(form && !form->empty() ? *form : "?");
      operand.clear();
      ++context.operand;
      // The comma's column counted from 1 is the index just behind it counted from 0.
      start = t.column;
      continue;
    }
    operand.push_back({kind_of(t.kind), t.column, word_of(k)});
  }
  // Blanks before the operand stay out of `typed`, so "MOV A, " counts as nothing typed and a
  // completion is inserted behind the space. The loop stops at the cursor, so the length taken
  // below is never negative.
  while (start < column && (text[static_cast<std::size_t>(start)] == ' ' || text[static_cast<std::size_t>(start)] == '\t'))
    ++start;
  context.at = {line, start, column};
  context.typed = std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(column - start)));
  return context;
}

// Keeps the table's order. Operands before the cursor must match the form's parts one by one, and
// the one under the cursor is tested only if `with_typed` is set.
std::vector<std::string> fitting_forms(const Context& context, bool with_typed) {
  std::vector<std::string> fitting;
  for (const std::string& form : check::forms_of(context.mnemonic)) {
    const std::vector<std::string> parts = parts_of(form);
    const auto wanted = static_cast<std::size_t>(context.operand);
    // A form without operands fits only before any comma and, with `with_typed`, only while
    // nothing is typed: "RET " keeps it, "RET x" does not.
    if (parts.empty()) {
      if (wanted == 0 && (!with_typed || context.typed.empty())) fitting.push_back(form);
      continue;
    }
    // The form has no part at the cursor's position; a two-part form drops out after a second
    // comma. This also guards parts[wanted] below.
    if (parts.size() <= wanted) continue;
    bool fits = true;
    for (std::size_t i = 0; i < wanted && fits; ++i) fits = check::form_matches(context.done[i], {parts[i]});
    if (fits && with_typed) fits = typed_fits(context.typed, parts[wanted]);
    if (fits) fitting.push_back(form);
  }
  return fitting;
}

namespace {

// The local references that reach a definition from `code_loc`, as the
// symbol table resolves them: _nf the nearest above, _nb the nearest at or below.
void add_locals(const face::Record& record, std::uint16_t code_loc, const Program& program,
                std::vector<Completion>& items, const Stretch& at) {
  // A local label may be defined many times, so the set reduces the definitions to one entry for
  // each two-character name such as "_1".
  std::set<std::string> stems;
  for (const face::Label& label : record.labels)
    if (label.kind == face::LabelKind::local && label.name.size() == 2) stems.insert(label.name);
  for (const std::string& stem : stems)
    for (const char direction : {'f', 'b'}) {
      const face::Label* best = nullptr;
      for (const face::Label& label : record.labels) {
        if (label.name != stem) continue;
        // Forward is strictly above and backward includes the address itself, so one definition
        // never serves both. With _1 at 0 and 3, _2 at 4 and code_loc 1, _1b reaches 0, _1f
        // reaches 3 and _2f reaches 4. There is no _2b, as nothing lies at or below 1. On equal
        // addresses the later entry of the record wins.
        if (direction == 'f' && label.value > code_loc && (!best || label.value <= best->value)) best = &label;
        if (direction == 'b' && label.value <= code_loc && (!best || label.value >= best->value)) best = &label;
      }
      if (!best) continue;
      const std::string& path = program.path_of_record(best->file);
      const std::size_t slash = path.rfind('/');
      items.push_back({stem + direction, CompletionKind::label,
                       hex(best->value, 4) + "h, " + path.substr(slash == std::string::npos ? 0 : slash + 1) +
                           " line " + std::to_string(best->line),
                       at});
    }
}

// Turns one part of a form into the concrete texts that can stand there. Reserved words follow the
// case of the mnemonic, while labels and EQU names keep the spelling of the source.
void add_part(const Program& program, const Context& context, const std::string& part, std::uint16_t code_loc,
              std::vector<Completion>& items) {
  const face::Record& record = program.result().record;
  const Stretch& at = context.at;
  const bool up = context.upper;
  // The views in `seen` point into the record, which outlives the call. A name is listed once,
  // with the text of its first entry, and only if it begins like an identifier. The value is not
  // examined, so the same names are offered for bytes, bits and immediates.
  auto equs = [&](const std::string& prefix) {
    std::set<std::string_view> seen;
    for (const face::Equ& equ : record.equs)
      if (seen.insert(equ.name).second && !equ.name.empty() && face::is_word_char(equ.name[0]) &&
          !(equ.name[0] >= '0' && equ.name[0] <= '9'))
        items.push_back({prefix + equ.name, CompletionKind::equ, "EQU " + equ.text, at});
  };
  auto reserved = [&](face::WordKind kind, const std::string& prefix) {
    for (const face::Word& w : face::reserved_words())
      if (w.kind == kind)
        items.push_back({prefix + cased(w.text, up), kind == face::WordKind::sfr ? CompletionKind::sfr : CompletionKind::bit,
                         (kind == face::WordKind::sfr ? "SFR " : "bit ") + hex(static_cast<unsigned>(w.value), 2) + "h",
                         at});
  };
  // Code labels show a four-digit address and DS labels a two-digit RAM address. Local labels have
  // a kind of their own and come from add_locals.
  auto labels = [&](bool code, const std::string& prefix) {
    std::set<std::string_view> seen;
    for (const face::Label& label : record.labels)
      if (label.kind == (code ? face::LabelKind::code : face::LabelKind::ds) && seen.insert(label.name).second)
        items.push_back({prefix + label.name, CompletionKind::label,
                         code ? hex(label.value, 4) + "h" : "RAM " + hex(label.value, 2) + "h", at});
  };
  if (part == "Rn") {
    for (const char* r : {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"})
      items.push_back({cased(r, up), CompletionKind::reg, "register", at});
  } else if (part == "@Ri") {
    for (const char* r : {"@R0", "@R1"}) items.push_back({cased(r, up), CompletionKind::reg, "indirect through the register", at});
  } else if (part == "#data" || part == "#data16") {
    items.push_back({"#", CompletionKind::keyword, part == "#data" ? "an immediate byte" : "an immediate 16-bit value", at});
    equs("#");
    // A code label is a 16-bit address, so it is offered for #data16 and not for #data.
    if (part == "#data16") labels(true, "#");
  } else if (part == "direct") {
    reserved(face::WordKind::sfr, "");
    labels(false, "");
    equs("");
  } else if (part == "bit" || part == "/bit") {
    const std::string prefix = part == "/bit" ? "/" : "";
    reserved(face::WordKind::bit, prefix);
    equs(prefix);
  } else if (part == "rel" || part == "addr11" || part == "addr16") {
    // The distance to the label is not considered: a rel operand is offered every code label, near
    // or far.
    labels(true, "");
    add_locals(record, code_loc, program, items, at);
  } else {  // A, AB, C, DPTR, @DPTR, @A+DPTR, @A+PC
    // These parts are their own text, so the form's spelling is inserted as it stands, "@A+DPTR"
    // or "@a+dptr".
    items.push_back({cased(part, up), CompletionKind::reg, "register", at});
  }
}

}  // namespace

std::optional<std::vector<Completion>> context_completions(
    const Program& program, const std::string& path, int line, int column,
    const std::function<std::vector<std::string>()>& files) {
  const Context context = context_at(program, path, line, column);
  std::vector<Completion> items;
  switch (context.kind) {
    case Context::Kind::none:
      return std::nullopt;
    case Context::Kind::quiet:
      return items;
    case Context::Kind::include_name:
      // Names are not filtered by what is typed. Each carries the typed stretch as the text it
      // replaces.
      for (const std::string& name : files()) {
        const bool folder = !name.empty() && name.back() == '/';
        items.push_back({name, CompletionKind::file, folder ? "folder" : "file", context.at});
      }
      return items;
    case Context::Kind::operands:
      break;
  }
  // Many forms share a part at the same position, as MOV does with A. The set makes add_part run
  // once for each distinct part.
  std::set<std::string> parts;
  for (const std::string& form : fitting_forms(context, true)) {
    const std::vector<std::string> all = parts_of(form);
    // A form without operands has no part at position 0 and adds nothing, so "RET " ends in an
    // empty list rather than in no context.
    if (static_cast<std::size_t>(context.operand) < all.size()) parts.insert(all[static_cast<std::size_t>(context.operand)]);
  }
  const std::uint16_t code_loc = program.location_at(path, line);
  std::set<std::string> listed;
  std::vector<Completion> found;
  for (const std::string& part : parts) add_part(program, context, part, code_loc, found);
  // Inside an expression ("#1+VA", "#(VA") a name completes the word at
  // the cursor alone, and what stands before it stays.
  std::size_t tail = context.typed.size();
  while (tail > 0 && face::is_word_char(context.typed[tail - 1])) --tail;
  // For "#1+VA" the loop above stops at tail 3, so `lead` is "#1+" and ends in an operator. A lead
  // that is only a prefix, as in "#VA", is not an expression, and neither is "#'a'", which ends in
  // a quote.
  const std::string_view lead = std::string_view(context.typed).substr(0, tail);
  const bool inside_expression = !(lead.empty() || lead == "#" || lead == "/" || lead == "@") &&
                                 std::string_view("+-*/%&|^~(<>=! \t").find(lead.back()) != std::string_view::npos;
  for (Completion& c : found) {
    if (inside_expression) {
      // Registers and the bare "#" cannot stand within an expression, so only named values remain.
      if (c.kind != CompletionKind::equ && c.kind != CompletionKind::label && c.kind != CompletionKind::sfr &&
          c.kind != CompletionKind::bit)
        continue;
      // The prefix already stands at the front of the operand, so "#COUNT" becomes "COUNT". The
      // stretch then starts at the word, 3 columns into "#1+VA".
      if (!c.text.empty() && (c.text[0] == '#' || c.text[0] == '/')) c.text.erase(0, 1);
      c.replaces = Stretch{context.at.line, context.at.begin + static_cast<int>(tail), context.at.end};
    }
    // Duplicates are judged after the prefix is removed. MOV's first operand may be a direct
    // address or a bit, and both parts add the EQU names; the first one found is kept.
    if (listed.insert(c.text).second) items.push_back(std::move(c));
  }
  return items;
}

// The cap applies while the folders are read, so with more than `most` entries the ones kept
// depend on the order the file system gives, not on the alphabet.
std::vector<std::string> files_in(const std::string& folder, std::size_t most) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  auto list = [&](const fs::path& where, const std::string& prefix, bool deeper) {
    // The error codes replace exceptions: a folder that cannot be opened or read further just ends
    // its list.
    std::error_code error;
    for (fs::directory_iterator it(where, error), end; !error && it != end && names.size() < most; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      std::error_code status;
      if (it->is_regular_file(status)) {
        // Files ending in .bin, .lst or .hex, in either case, are left out.
        const std::string extension = upper(it->path().extension().string());
        if (extension != ".BIN" && extension != ".LST" && extension != ".HEX") names.push_back(prefix + name);
      } else if (deeper && it->is_directory(status)) {
        // The trailing '/' marks a folder for the second pass below and for context_completions,
        // which labels the entry by it.
        names.push_back(prefix + name + "/");
      }
    }
  };
  list(folder, "", true);
  // The second pass appends to `names`, which could reallocate it during the loop, so the loop
  // runs over a copy.
  const std::vector<std::string> top = names;
  for (const std::string& name : top)
    if (name.back() == '/') list(fs::path(folder) / name, name, false);
  // Directory order is unspecified. Sorting makes the result stable and puts "lib/" directly
  // before "lib/uart.inc".
  std::sort(names.begin(), names.end());
  if (names.size() > most) names.resize(most);
  return names;
}

}  // namespace tarnel::lsp
