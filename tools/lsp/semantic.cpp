// The scanner's tokens of a file, each name looked up as the assembler
// looks it up (EQU names first, then reserved words, then labels), and
// the lines of an EQU definition, which the scanner never reads, put
// together from the record's definition.
#include "lsp/semantic.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "lsp/values.h"

namespace tarnel::lsp {
namespace {

// Lengths are compared first, so `b[i]` stays in range. Setting bit 0x20 on both sides folds ASCII
// case: 'E' (0x45) and 'e' (0x65) both become 0x65.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

struct Kind {
  SemanticType type;
  std::uint32_t modifiers;
};

// The switch has no default, so the final return covers a kind outside the listed ones; the caller
// then adds no token.
std::optional<Kind> reserved_kind(const face::Word& word) {
  switch (word.kind) {
    case face::WordKind::mnemonic:
      return Kind{SemanticType::keyword, 0};
    case face::WordKind::reg:
      return Kind{SemanticType::variable, default_library};
    case face::WordKind::sfr:
      return Kind{SemanticType::property, default_library};
    case face::WordKind::bit:
      return Kind{SemanticType::enum_member, default_library};
    case face::WordKind::keyword:
      // The comparison is with the reserved word's own entry, in lower case, so the spelling in
      // the source does not matter: `HB 1234h` gives an operator too.
      if (word.text == "hb" || word.text == "lb") return Kind{SemanticType::op, 0};
      return Kind{SemanticType::keyword, 0};
    case face::WordKind::op:
      return Kind{SemanticType::op, 0};
  }
  return std::nullopt;
}

// What the names of one file stand for, looked up once a request.
class Names {
 public:
  // The maps hold views and pointers into the program's record, so the program has to outlive this
  // object. try_emplace keeps the first entry for a name; a repeated definition does not replace
  // it.
  explicit Names(const Program& program) : program_(program) {
    const auto& record = program.result().record;
    for (const face::Label& label : record.labels) labels_.try_emplace(label.name, &label);
    for (const face::Equ& equ : record.equs) equs_.try_emplace(equ.name, &equ);
  }

  // An EQU name's modifiers: what its text is.
  std::optional<std::uint32_t> equ(std::string_view name) {
    const auto it = equs_.find(name);
    if (it == equs_.end()) return std::nullopt;
    // The modifiers are worked out once a name and then reused, since modifiers_of scans the whole
    // EQU text. The key is a view of the caller's `name`, so those bytes have to stay in place as
    // long as this object is used.
    auto [known, added] = modifiers_.try_emplace(name, 0);
    if (added) known->second = modifiers_of(*it->second);
    return known->second;
  }

 private:
  // Scans the EQU text as source and judges it by its words, comments left out. The first shape
  // that fits wins: `R7` is one reserved register, `P2` one SFR, `P1.0` a bit, while `8+2` fits no
  // shape and goes to value_of. A text that matches nothing is just readonly.
  std::uint32_t modifiers_of(const face::Equ& equ) const {
    const face::Text text = face::read_text(equ.text);
    const face::Tokens tokens = face::tokens(text);
    std::uint32_t modifiers = readonly;
    std::vector<std::string_view> words;
    for (const face::Token& token : tokens.tokens)
      if (token.kind != face::TokenKind::comment) words.push_back(face::token_text(text, token));
    // Null for a text without words as well as for a first word that is not reserved, so the tests
    // below check `first` before they use it.
    const face::Word* first = words.empty() ? nullptr : face::find_word(words.front());
    if (words.size() == 1 && first && first->kind == face::WordKind::reg)
      modifiers |= reg;
    else if (words.size() == 2 && words[0] == "@" && face::find_word(words[1]))
      modifiers |= reg;
    else if (words.size() == 1 && first && first->kind == face::WordKind::sfr)
      modifiers |= sfr;
    else if ((words.size() == 1 && first && first->kind == face::WordKind::bit) ||
             (words.size() == 3 && words[1] == ".") || (words.size() == 2 && words[1].starts_with(".")))
      modifiers |= bit;
    else if (value_of(program_, program_.path_of_record(equ.file), equ.line - 1, equ.text, false, false))
      modifiers |= value;
    return modifiers;
  }


 public:
  // The EQU defined on `line` of `path`.
  const face::Equ* defined_on(const std::string& path, int line) {
    // The map is filled on the first call, for that call's path, and later calls do not look at
    // `path` again, so one Names serves one file. Record lines count from 1 and the keys from 0,
    // hence the minus one.
    if (!defined_) {
      defined_.emplace();
      for (const face::Equ& equ : program_.result().record.equs)
        if (program_.path_of_record(equ.file) == path) defined_->try_emplace(equ.line - 1, &equ);
    }
    const auto it = defined_->find(line);
    return it == defined_->end() ? nullptr : it->second;
  }

  // A label's kind; local references by their stem.
  std::optional<Kind> label(std::string_view name, bool defines) const {
    std::string_view look = name;
    // A reference such as `_1b` or `_1f` is looked up as `_1`, the name at its definition; a
    // definition keeps its whole name.
    if (!defines && name.size() == 3 && name[0] == '_') look = name.substr(0, 2);
    const auto it = labels_.find(look);
    if (it == labels_.end()) return std::nullopt;
    const std::uint32_t declared = defines ? std::uint32_t{declaration} : 0u;
    if (it->second->kind == face::LabelKind::local) return Kind{SemanticType::function, local | declared};
    // The stem matched a label that is not local, which says nothing about the longer name written
    // here.
    if (look != name) return std::nullopt;
    if (it->second->kind == face::LabelKind::ds) return Kind{SemanticType::variable, declared};
    return Kind{SemanticType::function, declared};
  }

 private:
  const Program& program_;
  std::unordered_map<std::string_view, const face::Label*> labels_;
  std::unordered_map<std::string_view, const face::Equ*> equs_;
  std::unordered_map<std::string_view, std::uint32_t> modifiers_;
  std::optional<std::unordered_map<int, const face::Equ*>> defined_;  // of the file asked for, by line
};

bool is_operator(std::string_view p) {
  // Only these marks get an operator token; a comma or a colon gets none, and the caller deals
  // with `$` before it asks.
  static constexpr std::string_view kOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^",
                                                    "~", "#", "@", ".", "<<", ">>"};
  return std::find(std::begin(kOperators), std::end(kOperators), p) != std::end(kOperators);
}

// ".include" and the like, in any letter case.
bool is_directive(std::string_view word) {
  // A lone '.' has no name after it. The first character is skipped without a look, so the caller
  // passes the word with its dot.
  if (word.size() < 2) return false;
  for (const std::string_view name : face::directives())
    if (same_letters(word.substr(1), name)) return true;
  return false;
}

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The lines of `buffer`, as the editor counts them.
std::vector<std::string_view> lines_of(std::string_view buffer) {
  // A text that ends in a newline gives one more, empty line, and an empty text gives one. A '\r'
  // stays on its line until without_cr takes it off.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = buffer.find('\n', start)) != std::string_view::npos; start = nl + 1)
    lines.push_back(buffer.substr(start, nl - start));
  lines.push_back(buffer.substr(start));
  return lines;
}

}  // namespace

std::vector<SemanticToken> semantic_tokens(const Program& program, const std::string& path, int first, int last,
                                           std::string_view buffer) {
  std::vector<SemanticToken> out;
  const auto file = program.text(path);
  if (!file) return out;
  const face::Tokens& tokens = program.tokens_of(path);
  Names names(program);
  // Both the scanner's lines and the file's are indexed below, so the smaller count is the limit;
  // `last` may lie far past it.
  const int read_lines = std::min(static_cast<int>(tokens.lines.size()), file->line_count());
  first = std::max(first, 0);
  for (int line = first; line <= last && line < read_lines; ++line) {
    const std::string_view text = file->line(line);
    const face::LineTokens& here = tokens.lines[static_cast<std::size_t>(line)];
    // Cuts a token at the line's end and drops it when nothing is left or when it starts before
    // the previous one ends. That keeps `out` sorted, which the binary search below and the
    // relative encoding rely on, so calls have to come in column order.
    auto add = [&](int begin, int end, Kind kind) {
      end = std::min(end, static_cast<int>(text.size()));
      if (begin < end && (out.empty() || out.back().line < line || out.back().end <= begin))
        out.push_back({line, begin, end, kind.type, kind.modifiers});
    };
    if (here.definition) {  // NAME EQU text: the tokens are those of the text
      // The name and the word EQU go in before the scanner's tokens, since they stand to the left
      // of the text and `add` refuses to go back.
      const face::Equ* equ = names.defined_on(path, line);
      if (equ && text.starts_with(equ->name)) {
        const auto modifiers = names.equ(equ->name);
        add(0, static_cast<int>(equ->name.size()),
            {SemanticType::macro, declaration | (modifiers ? *modifiers : readonly)});
        // For `SIZE EQU 8+2` the search starts at column 4, stops at 5, and the keyword covers [5,
        // 8).
        std::size_t at = text.find_first_not_of(" \t", equ->name.size());
        if (at != std::string_view::npos && same_letters(text.substr(at, 3), "equ"))
          add(static_cast<int>(at), static_cast<int>(at) + 3, {SemanticType::keyword, 0});
      }
    }
    for (int k = here.first; k < here.first + here.count; ++k) {
      const face::Token& token = tokens.tokens[static_cast<std::size_t>(k)];
      // Token columns count from 1: column 3 with length 3 becomes [2, 5).
      const int begin = token.column - 1, end = begin + token.length;
      // Besides skipping what lies past the line, this keeps the substr below from throwing on a
      // start beyond the end.
      if (begin >= static_cast<int>(text.size())) continue;
      const std::string_view word = text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(token.length));
      switch (token.kind) {
        case face::TokenKind::comment:
          add(begin, end, {SemanticType::comment, 0});
          break;
        case face::TokenKind::string:
          add(begin, end, {SemanticType::string, 0});
          break;
        case face::TokenKind::number:
          add(begin, end, {SemanticType::number, 0});
          break;
        case face::TokenKind::directive:
          if (is_directive(word)) {
            add(begin, end, {SemanticType::keyword, 0});
          } else {  // a '.' and a bit number, as in an EQU text "20h.0"
            add(begin, begin + 1, {SemanticType::op, 0});
            if (end > begin + 1 && word[1] >= '0' && word[1] <= '9') add(begin + 1, end, {SemanticType::number, 0});
          }
          break;
        case face::TokenKind::punct:
          if (word == "$")
            add(begin, end, {SemanticType::variable, readonly | default_library});
          else if (is_operator(word))
            add(begin, end, {SemanticType::op, 0});
          break;
        case face::TokenKind::name: {
          // An EQU name wins even over a reserved word with the same spelling.
          if (const auto equ = names.equ(word)) {
            add(begin, end, {SemanticType::macro, *equ});
            break;
          }
          // A reserved word ends the search here whether or not it gave a token, so it is not
          // tried as a label.
          if (const face::Word* reserved = face::find_word(word)) {
            if (const auto kind = reserved_kind(*reserved)) add(begin, end, *kind);
            break;
          }
          // A name defines its label when the next token on the line is a ':'. In `_1: DJNZ
          // R7,_1b` the first name is a definition and the last a reference.
          const bool defines = k + 1 < here.first + here.count &&
                               tokens.tokens[static_cast<std::size_t>(k + 1)].kind == face::TokenKind::punct &&
                               text.substr(static_cast<std::size_t>(tokens.tokens[static_cast<std::size_t>(k + 1)].column - 1), 1) == ":";
          if (const auto kind = names.label(word, defines)) add(begin, end, *kind);
          break;
        }
      }
    }
  }
  // What follows the end-of-file byte in the editor's text is never read.
  if (buffer.find('\x1a') != std::string_view::npos) {
    const std::vector<std::string_view> lines = lines_of(buffer);
    const int count = file->line_count();
    for (int line = std::max(first, 0); line <= last && line < static_cast<int>(lines.size()); ++line) {
      const std::string_view whole = without_cr(lines[static_cast<std::size_t>(line)]);
      // Where the assembler's line ends; 0 on a line it does not have, so that the whole line
      // becomes a comment. For `  RET`, the end-of-file byte and `  MOV A,#1`, `read` is 5 and the
      // comment covers [5, 16).
      const int read = line < count ? static_cast<int>(file->line(line).size()) : 0;
      if (static_cast<int>(whole.size()) <= read) continue;
      if (line < count && !(out.empty() || out.back().line < line || out.back().end <= read)) continue;
      // Finds the first token that starts after (line, read), so the insertion keeps `out` in
      // order by line and column.
      auto at = std::upper_bound(out.begin(), out.end(), std::pair(line, read), [](const auto& p, const SemanticToken& t) {
        return p.first < t.line || (p.first == t.line && p.second < t.begin);
      });
      out.insert(at, {line, read, static_cast<int>(whole.size()), SemanticType::comment, 0});
    }
  }
  return out;
}

std::vector<std::uint32_t> encode_semantic(const std::vector<SemanticToken>& tokens,
                                           const std::function<int(int line, int column)>& character) {
  std::vector<std::uint32_t> data;
  data.reserve(tokens.size() * 5);
  int line = 0, start = 0;
  for (const SemanticToken& token : tokens) {
    const int begin = character(token.line, token.begin);
    const int end = character(token.line, token.end);
    // A token with no width in the client's units is skipped before `line` and `start` move, so
    // the next one is still measured from the last token sent.
    if (end <= begin) continue;
    // Needs tokens sorted by line and column: a step back would wrap to a huge unsigned number.
    data.push_back(static_cast<std::uint32_t>(token.line - line));
    // After a token at 2, one at 6 on the same line sends 4; on a new line a token sends its own
    // column.
    data.push_back(static_cast<std::uint32_t>(token.line == line ? begin - start : begin));
    data.push_back(static_cast<std::uint32_t>(end - begin));
    data.push_back(static_cast<std::uint32_t>(token.type));
    data.push_back(token.modifiers);
    line = token.line;
    start = begin;
  }
  return data;
}

// One counter serves all documents and forget does not reset it, so a stale id cannot match a
// newer result.
std::string SemanticResults::keep(const std::string& uri, std::vector<std::uint32_t> data) {
  Last& last = last_[uri];
  last.id = std::to_string(++next_);
  last.data = std::move(data);
  return last.id;
}

// The numbers the two results share at their start and at their end stay;
// the rest is one edit.
std::optional<SemanticEdit> SemanticResults::edit(const std::string& uri, const std::string& previous,
                                                  const std::vector<std::uint32_t>& data) {
  const auto it = last_.find(uri);
  // The stored result is only read here. A caller that wants both the edit and the new id calls
  // keep afterwards, since keep replaces the numbers and the id that are compared.
  if (it == last_.end() || it->second.id != previous) return std::nullopt;
  const std::vector<std::uint32_t>& old = it->second.data;
  std::size_t head = 0;
  while (head < old.size() && head < data.size() && old[head] == data[head]) ++head;
  std::size_t tail = 0;
  // The shared head is taken off both limits so that no number counts twice. From {0,2,3,3,0} to
  // {0,2,4,3,0}, head and tail are both 2, and the edit replaces one number at 2 with {4}. Equal
  // results give an edit that deletes and adds nothing.
  while (tail < old.size() - head && tail < data.size() - head &&
         old[old.size() - 1 - tail] == data[data.size() - 1 - tail])
    ++tail;
  SemanticEdit edit{head, old.size() - head - tail,
                    std::vector<std::uint32_t>(data.begin() + static_cast<std::ptrdiff_t>(head),
                                               data.end() - static_cast<std::ptrdiff_t>(tail))};
  return edit;
}

}  // namespace tarnel::lsp
