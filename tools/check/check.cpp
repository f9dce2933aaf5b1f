// The findings of a run: the record's messages as errors, then the warnings,
// found by walking the raw lines in the order the assembler reads them.
#include "check/check.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "check/expr.h"
#include "check/forms.h"

namespace tarnel::check {
namespace {

using face::Record;

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// `s` in single quotes.
std::string quoted(std::string_view s) {
  std::string out("'");
  out.append(s).append("'");
  return out;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A value in decimal, and in hexadecimal as the sources write it when it
// is large: "300 (12Ch)".
std::string number(int value) {
  char text[40];
  if (value >= -255 && value <= 255) {
    std::snprintf(text, sizeof text, "%d", value);
  } else {
    // Outside -255 to 255 the hexadecimal form is added, built from the magnitude with the sign
    // put in front: -300 gives "-300 (-12Ch)". A leading 0 goes in when the first digit is a
    // letter, so 4000 gives "4000 (0FA0h)".
    const unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", magnitude);
    std::snprintf(text, sizeof text, "%d (%s%s%sh)", value, value < 0 ? "-" : "", std::isdigit(hex[0]) ? "" : "0", hex);
  }
  return text;
}

std::string hex_byte(unsigned byte) {
  char text[8];
  // From A0 up the first hexadecimal digit is a letter, so a 0 goes before it: 2Ch stays "2Ch",
  // FFh becomes "0FFh".
  std::snprintf(text, sizeof text, byte >= 0xA0 ? "0%02Xh" : "%02Xh", byte);
  return text;
}

// An address of internal RAM, which may lie past 0FFh: "7Eh", "101h".
std::string ram_address(unsigned a) {
  if (a <= 0xFF) return hex_byte(a);
  char text[12];
  std::snprintf(text, sizeof text, "%Xh", a & 0xFFFF);
  return (std::isdigit(static_cast<unsigned char>(text[0])) ? "" : "0") + std::string(text);
}

// What a reserved word is, in a few words.
std::string what_word_is(const face::Word& word) {
  const std::string name = upper(word.text);
  switch (word.kind) {
    case face::WordKind::mnemonic:
      return std::string("the instruction ") + name;
    case face::WordKind::reg:
      if (name == "A") return "the accumulator A";
      if (name == "C") return "the carry flag C";
      if (name == "AB") return "the register pair AB";
      if (name == "DPTR") return "the data pointer DPTR";
      if (name == "PC") return "the program counter PC";
      return std::string("the register ") + name;
    case face::WordKind::sfr:
      return std::string("the special function register ") + name + " (" + hex_byte(static_cast<unsigned>(word.value)) +
             ")";
    case face::WordKind::bit:
      return std::string("the bit ") + name + " (" + hex_byte(static_cast<unsigned>(word.value)) + ")";
    case face::WordKind::keyword:
      return std::string("the directive ") + name;
    case face::WordKind::op:
      return std::string("the operator ") + name;
  }
  return name;
}

// The mnemonics nearest to `word`, two edits away at most.
std::vector<std::string> nearest_mnemonics(std::string_view word) {
  const std::string w = lower(word);
  int best = 3;
  std::vector<std::string> found;
  for (const face::Word& m : face::reserved_words()) {
    if (m.kind != face::WordKind::mnemonic) continue;
    const int d = edit_distance(w, m.text);
    if (d < best) best = d, found.clear();
    if (d == best) found.push_back(upper(m.text));
  }
  if (found.size() > 4) found.resize(4);
  return found;
}

std::string joined(const std::vector<std::string>& words, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // `last` takes the comma's place before the final word: MOV, MOVC and MOVX with " or " give
    // "MOV, MOVC or MOVX". One word comes out alone and an empty list gives an empty text.
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

// Everything the warnings look up, built once from the record.
class Checker {
 public:
  explicit Checker(const face::Result& result) : record_(result.record) {
    tokens_.resize(record_.files.size());
    for (std::size_t i = 0; i < record_.equs.size(); ++i) first_equ_.emplace(record_.equs[i].name, static_cast<int>(i));
    for (std::size_t i = 0; i < record_.labels.size(); ++i) labels_.emplace(record_.labels[i].name, static_cast<int>(i));
    for (const auto& d : record_.diagnostics) messages_[{d.file, d.line}].push_back(d.code);
    message_lines_.resize(record_.files.size());
    for (const auto& d : record_.diagnostics) {
      if (d.file < 0 || d.file >= static_cast<int>(message_lines_.size()) || d.line < 0) continue;
      std::vector<bool>& lines = message_lines_[static_cast<std::size_t>(d.file)];
      if (lines.size() <= static_cast<std::size_t>(d.line)) lines.resize(static_cast<std::size_t>(d.line) + 1);
      lines[static_cast<std::size_t>(d.line)] = true;
    }
    for (const auto& l : record_.labels)
      if (l.kind == face::LabelKind::ds) ++ds_labels_, ds_lengths_ |= std::uint64_t{1} << std::min<std::size_t>(l.name.size(), 63);
    for (const auto& e : record_.equs) has_operator_.push_back(e.text.find_first_of("+-|&*/%^<>~") != std::string::npos);
    for (const auto& [name, index] : labels_)
      names_[name].kind |= record_.labels[static_cast<std::size_t>(index)].kind == face::LabelKind::ds ? kDsLabel : kLabel;
    for (const auto& [name, index] : first_equ_) {
      names_[name].kind |= kEquName;
      names_[name].equ = index;
    }
  }

  /// Each file's tokens that the walk read, by the record's file index.
  std::vector<std::optional<face::Tokens>> take_tokens() { return std::move(tokens_); }

  std::vector<Finding> run() {
    errors();
    cuts();
    if (!record_.files.empty()) walk();
    new_label_names();
    byte_order_marks();
    single_character_names();
    label_count();
    redefinitions();
    placement();
    data_ranges();
    return in_order();
  }

  std::vector<Finding> errors_only() {
    errors();
    return in_order();
  }

 private:
  // The findings by file, line and column, each place's message once.
  std::vector<Finding> in_order() {
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
    });
    std::vector<Finding> unique;
    std::set<std::tuple<int, int, int, std::string>> seen;
    for (auto& f : findings_)
      if (seen.insert({f.file, f.line, f.column, f.message}).second) unique.push_back(std::move(f));
    return unique;
  }

 private:
  const Record& record_;
  std::vector<std::optional<face::Tokens>> tokens_;  // each file's, once it is looked at
  std::vector<Token> line_tokens_;                  // the line being looked at, its comments left out
  std::unordered_map<std::string, int> first_equ_;  // the first definition of each name
  std::vector<int> equ_order_;                      // each definition's place in the reading order
  std::unordered_map<std::string, int> labels_;          // the first definition of each label
  // Each label's first definition by its name in lower case, made when a
  // name that is no label is first met.
  std::optional<std::unordered_map<std::string, int>> labels_by_case_;
  const std::unordered_map<std::string, int>& labels_by_case() {
    if (!labels_by_case_) {
      labels_by_case_.emplace();
      for (std::size_t i = 0; i < record_.labels.size(); ++i)
        labels_by_case_->emplace(lower(record_.labels[i].name), static_cast<int>(i));
    }
    return *labels_by_case_;
  }
  std::map<std::pair<int, int>, std::vector<face::Code>> messages_;
  std::vector<std::vector<bool>> message_lines_;  // by file and line: a message names the line
  // What a name is to the walk, by its text: a label (its first definition
  // by DS or not), an EQU name; and a cache of the names met, by their bytes.
  enum : std::uint8_t { kLabel = 1, kDsLabel = 2, kEquName = 4, kReserved = 8, kKnown = 0x80 };
  struct SeenName {
    std::string_view word;
    std::uint64_t head = 0, tail = 0;  // its bytes, packed (name_kind)
    std::uint8_t kind = 0;  // 0: an empty slot
    int equ = -1;           // an EQU name's first definition
  };
  std::unordered_map<std::string_view, SeenName> names_;
  std::vector<SeenName> seen_ = std::vector<SeenName>(4096);
  std::size_t seen_count_ = 0;
  SeenName lone_;
  int ds_labels_ = 0;               // how many labels DS defines
  std::uint64_t ds_lengths_ = 0;    // bit n: one of them is n characters long (63: longer)
  std::vector<bool> has_operator_;  // by EQU: its text holds an operator
  std::vector<Finding> findings_;
  // A reserved word defined as a label: its finding and the word; and the
  // reserved words in the operands of statements with a syntax error.
  std::vector<std::pair<std::size_t, std::string>> reserved_labels_;
  std::vector<Edit> reserved_operands_;
  // The labels defined at each line, when a "symbol redefined" asks.
  std::optional<std::map<std::pair<int, int>, std::vector<int>>> labels_at_;

  void add(int file, int line, int column, Severity severity, std::string message) {
    findings_.push_back({file, line, std::max(column, 1), severity, std::move(message)});
  }
  void warn(int file, int line, int column, std::string message, std::vector<Edit> fix = {}) {
    add(file, line, column, Severity::warning, std::move(message));
    findings_.back().fix = std::move(fix);
  }
  // The last finding names the definition of an EQU name, or of a label.
  void relate(const face::Equ& e) {
    findings_.back().related.push_back({e.file, e.line, 1, "the definition of " + quoted(e.name)});
  }
  void relate(const face::Label& l, const char* what = "the definition of ") {
    findings_.back().related.push_back({l.file, l.line, name_column(l.file, l.line, l.name), what + quoted(l.name)});
  }
  // Where `name` stands as a word on a line; 1 when it does not. (It
  // leaves the tokens of the line being looked at alone.)
  int name_column(int file, int line, std::string_view name) {
    const face::Tokens& all = file_tokens(file);
    if (line < 1 || line > static_cast<int>(all.lines.size())) return 1;
    const face::LineTokens& lt = all.lines[static_cast<std::size_t>(line - 1)];
    for (int k = lt.first; k < lt.first + lt.count; ++k) {
      const face::Token& token = all.tokens[static_cast<std::size_t>(k)];
      if (token.kind == face::TokenKind::name && token.line == line && face::token_text(text(file), token) == name)
        return token.column;
    }
    return 1;
  }
  const face::Text& text(int file) const {
    return file >= 0 && file < static_cast<int>(record_.texts.size()) ? record_.texts[static_cast<std::size_t>(file)]
                                                                      : none_;
  }
  const face::Text none_;
  std::string_view raw(int file, int line) const { return text(file).line(line); }
  const face::Tokens& file_tokens(int file) {
    auto& kept = tokens_[static_cast<std::size_t>(file)];
    if (!kept) kept = face::tokens(record_, file);
    return *kept;
  }
  // The tokens of a line as the scanner reads it, comments left out, each
  // with its text; from the column `from` on.
  const std::vector<Token>& tokens_of(int file, int line, int from = 1) {
    line_tokens_.clear();
    const face::Tokens& all = file_tokens(file);
    if (line < 1 || line > static_cast<int>(all.lines.size())) return line_tokens_;
    const face::LineTokens& lt = all.lines[static_cast<std::size_t>(line - 1)];
    const face::Text& t = text(file);
    int at = 0;  // the line `bytes` holds (0: none yet)
    std::string_view bytes;
    for (int k = lt.first; k < lt.first + lt.count; ++k) {
      const face::Token& token = all.tokens[static_cast<std::size_t>(k)];
      if (token.kind == face::TokenKind::comment || token.column < from) continue;
      if (token.line != at) at = token.line, bytes = t.line(at);
      line_tokens_.push_back({kind_of(token.kind), token.column,
                              bytes.substr(static_cast<std::size_t>(token.text_column - 1),
                                           static_cast<std::size_t>(token.text_length))});
    }
    return line_tokens_;
  }
  static Token::Kind kind_of(face::TokenKind kind) {
    switch (kind) {
      case face::TokenKind::name:
        return Token::word;
      case face::TokenKind::number:
        return Token::number;
      case face::TokenKind::string:
        return Token::string;
      case face::TokenKind::directive:
        return Token::directive;
      default:
        return Token::punct;
    }
  }
  // One past the last byte of code of the line, its comment and trailing
  // blanks left out (1-based).
  int code_end(int file, int line) {
    const face::Tokens& all = file_tokens(file);
    if (line < 1 || line > static_cast<int>(all.lines.size())) return 1;
    const face::LineTokens& lt = all.lines[static_cast<std::size_t>(line - 1)];
    int end = 0;
    for (int k = lt.first; k < lt.first + lt.count; ++k) {
      const face::Token& token = all.tokens[static_cast<std::size_t>(k)];
      if (token.kind != face::TokenKind::comment) end = std::max(end, token.column - 1 + token.length);
    }
    return end + 1;
  }
  std::string place(int file, int line) const {
    const std::string here = record_.files[static_cast<std::size_t>(file)].name;
    return here + ":" + std::to_string(line);
  }
  bool has_message(int file, int line, std::initializer_list<face::Code> codes) const {
    auto it = messages_.find({file, line});
    if (it == messages_.end()) return false;
    for (const face::Code m : it->second)
      if (std::find(codes.begin(), codes.end(), m) != codes.end()) return true;
    return false;
  }
  const face::Equ* equ_named(std::string_view name) const {
    auto it = first_equ_.find(std::string(name));
    return it == first_equ_.end() ? nullptr : &record_.equs[static_cast<std::size_t>(it->second)];
  }

  // ---- the assembler's messages

  void errors() {
    for (const auto& d : record_.diagnostics) {
      add(d.file, d.line, d.column, Severity::error, d.message);
      findings_.back().code = d.code;
      if (d.code == face::Code::redefined) first_definitions(d);
      if (d.code == face::Code::phase_error) size_changes(d);
    }
    if (!record_.stopped.empty()) {
      const int file = record_.files.empty() ? -1 : 0;
      add(file, 1, 1, Severity::error, record_.stopped);
      findings_.back().code = record_.stopped_code;
    }
  }

  // "symbol redefined" at a line: the first definition of each name that
  // the line defines again.
  // Each name once, however often the line was read.
  void first_definitions(const face::Diagnostic& d) {
    if (!labels_at_) {
      labels_at_.emplace();
      for (std::size_t i = 0; i < record_.labels.size(); ++i)
        (*labels_at_)[{record_.labels[i].file, record_.labels[i].line}].push_back(static_cast<int>(i));
    }
    auto here = labels_at_->find({d.file, d.line});
    if (here == labels_at_->end()) return;
    std::set<int> named;  // the first definitions named already
    for (const int i : here->second) {
      auto first = labels_.find(record_.labels[static_cast<std::size_t>(i)].name);
      if (first == labels_.end() || first->second == i || !named.insert(first->second).second) continue;
      const face::Label& was = record_.labels[static_cast<std::size_t>(first->second)];
      if (was.file != d.file || was.line != d.line)  // not the same line read again
        relate(was, "the first definition of ");
    }
  }

  // A phase error at a label: the last label whose address both passes
  // agree on, and the statements after it (in its file, up to the label)
  // whose size or place pass 1 may have taken otherwise: ORG, DS and DATA
  // naming a label (0 in pass 1), and any statement naming an EQU name
  // defined below it (read as written in pass 1).
  void size_changes(const face::Diagnostic& d) {
    int at = -1;
    for (std::size_t i = 0; i < record_.labels.size() && at < 0; ++i)
      if (record_.labels[i].file == d.file && record_.labels[i].line == d.line) at = static_cast<int>(i);
    int from = 1;
    if (at > 0) {
      const face::Label& agreed = record_.labels[static_cast<std::size_t>(at - 1)];
      relate(agreed, "both passes agree on the address of ");
      if (agreed.file == d.file && agreed.line <= d.line) from = agreed.line;
    }
    constexpr int kMostLines = 4000;  // a window that long is not searched
    constexpr std::size_t kMostShown = 8;
    if (d.line - from > kMostLines) return;
    for (int line = from; line <= d.line && findings_.back().related.size() < kMostShown; ++line) {
      const std::vector<Token>& tokens = tokens_of(d.file, line);
      const std::size_t head = statement_head(tokens);
      const std::string word = head < tokens.size() ? lower(tokens[head].text) : std::string();
      const bool moves = line < d.line && (word == "org" || word == "ds" || word == "data");
      for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind != Token::word || face::find_word(t.text)) continue;
        const face::Equ* e = equ_named(t.text);
        std::string why;
        if (e && (e->file != d.file || e->line > line))
          why = quoted(t.text) + " is defined by EQU below: pass 1 reads it as written, pass 2 as " + quoted(e->text);
        else if (!e && moves && k > head && labels_.count(std::string(t.text)))
          why = quoted(t.text) + " is a label, 0 in pass 1: this statement's size or place may differ in pass 2";
        if (why.empty()) continue;
        findings_.back().related.push_back({d.file, line, t.column, why});
        break;
      }
    }
  }

  // A reserved word defined as a label gets a new name: the word and '_'
  // (then a number, until the name is free), at its definition and where
  // its statements' operands name it.
  void new_label_names() {
    for (const auto& [index, word] : reserved_labels_) {
      std::string name = word + "_";
      for (int n = 1; n < 100 && (labels_.count(name) || first_equ_.count(name)); ++n)
        name = word + "_" + std::to_string(n);
      Finding& f = findings_[index];
      std::vector<Edit> edits{{f.file, f.line, f.column, static_cast<int>(word.size()), name}};
      std::set<std::tuple<int, int, int>> seen{{f.file, f.line, f.column}};  // a file read twice: its uses once
      for (const Edit& use : reserved_operands_)
        if (use.text == word && seen.insert({use.file, use.line, use.column}).second)
          edits.push_back({use.file, use.line, use.column, use.length, name});
      f.choices.push_back({"rename the label to " + name, std::move(edits)});
    }
  }

  // ---- values cut to a byte

  void cuts() {
    static const char* const kField[] = {"immediate", "direct address", "bit address", "DB item", "DATA value"};
    static const char* const kFix[] = {"write a value from -128 to 255", "write an address from 0 to 255",
                                       "write a bit address from 0 to 255", "write a value from -128 to 255",
                                       "write a value from 0 to 255"};
    for (const auto& c : record_.cuts) {
      const int field = static_cast<int>(c.field);
      // A bit address from a byte.bit or register.bit that the assembler
      // reports is the fault's result, not a trap of its own.
      if (c.field == face::Field::bit &&
          has_message(c.file, c.line,
                      {face::Code::bit_byte_range, face::Code::bit_byte_range_2f, face::Code::invalid_bit,
                       face::Code::bit_register, face::Code::bit_n_register, face::Code::bad_bit_spec}))
        continue;
      const int value = c.field == face::Field::immediate || c.field == face::Field::db_item
                            ? c.value
                            : static_cast<int>(static_cast<std::uint16_t>(c.value));
      warn(c.file, c.line, cut_column(c),
           std::string(kField[field]) + " " + number(value) + " does not fit a byte: tarnel encodes its low byte " +
               hex_byte(c.byte) + " without a message; " + kFix[field]);
    }
  }

  // Where a cut value stands: a number literal of that value (with its
  // minus sign), else the '#' of an immediate, else the first operand.
  int cut_column(const face::Cut& c) {
    const std::vector<Token>& tokens = tokens_of(c.file, c.line);
    const std::size_t head = statement_head(tokens);
    for (std::size_t k = head + 1; k < tokens.size(); ++k) {
      if (tokens[k].kind != Token::number) continue;
      const std::optional<int> value = literal_value(tokens[k].text);
      if (!value) continue;
      const bool minus = k > head + 1 && tokens[k - 1].text == "-";
      if (static_cast<std::int16_t>(minus ? -*value : *value) == c.value) return tokens[minus ? k - 1 : k].column;
    }
    if (c.field == face::Field::immediate)
      for (const Token& t : tokens)
        if (t.kind == Token::punct && t.text == "#") return t.column;
    return head + 1 < tokens.size() ? tokens[head + 1].column : 1;
  }

  // The value of a number literal as the scanner reads the common ones
  // (decimal, and h, o and b suffixes, 0x), or nothing.
  static std::optional<int> literal_value(std::string_view text) {
    int radix = 10;
    std::string_view digits = text;
    const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(text.back())));
    // The 0x prefix must be tested before the suffixes: "0x1b" ends in 'b' and would otherwise be
    // taken for a binary number.
    if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
      radix = 16, digits = text.substr(2);
    } else if (last == 'h' || last == 'o' || (last == 'b' && text.size() > 1)) {
      radix = last == 'h' ? 16 : last == 'o' ? 8 : 2;
      digits = text.substr(0, text.size() - 1);
    }
    // Six digits are at most FFFFFFh in the largest radix, so the sum below can't overflow an int.
    // Longer literals give nothing, and so does a suffix without digits.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    int value = 0;
    for (char ch : digits) {
      // A character that is no hexadecimal digit gets 99, above each radix, so the test below
      // rejects it just as it rejects the 9 in "19b".
      const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                    : std::isxdigit(static_cast<unsigned char>(ch))
                        ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                        : 99;
      if (d >= radix) return std::nullopt;
      value = value * radix + d;
    }
    // The value wraps to 16 bits: 65836 becomes 300.
    return value & 0xFFFF;
  }

  // ---- the walk over the lines in reading order

  // The index of the statement's first token after a "label:", or the
  // tokens' size.
  static std::size_t statement_head(const std::vector<Token>& tokens) {
    // For a line that holds nothing but "Loop:" the result is 2, which equals the number of
    // tokens. Callers must therefore compare the index with the size before they use it.
    if (tokens.size() >= 2 && tokens[0].kind == Token::word && tokens[1].kind == Token::punct && tokens[1].text == ":")
      return 2;
    return 0;
  }

  struct Visit {
    int file;
    int line;
  };

  // Lines first to last of a file, read one after another.
  struct Run {
    int file;
    int first;
    int last;
  };

  // The lines in the order pass 1 reads them, each include followed by the
  // lines of the file it names, as runs of lines.
  std::vector<Run> reading_order() const {
    std::vector<Run> runs;
    std::size_t next_include = 0;
    auto includes_at = [&](int file, int line) {
      return next_include < record_.includes.size() && record_.includes[next_include].file == file &&
             record_.includes[next_include].line == line;
    };
    auto visit = [&](auto&& self, int file, int depth) -> void {
      const int lines = static_cast<int>(text(file).lines.size());
      int first = 1;
      for (int line = 1; line <= lines; ++line) {
        if (!includes_at(file, line)) continue;
        runs.push_back({file, first, line});
        first = line + 1;
        while (includes_at(file, line)) {
          const face::Include& inc = record_.includes[next_include++];
          if (inc.target_file >= 0 && depth < 100) self(self, inc.target_file, depth + 1);
        }
      }
      if (first <= lines) runs.push_back({file, first, lines});
    };
    visit(visit, 0, 0);
    return runs;
  }

  void walk() {
    const std::vector<Run> runs = reading_order();
    // Each definition's place: the definitions are recorded in reading order.
    int lines = 0;
    for (const Run& r : runs) lines += r.last - r.first + 1;
    equ_order_.assign(record_.equs.size(), lines);
    std::size_t next = 0;
    int order = 0;
    for (const Run& r : runs)
      for (int line = r.first; line <= r.last && next < record_.equs.size(); ++line, ++order)
        while (next < record_.equs.size() && record_.equs[next].file == r.file && record_.equs[next].line == line)
          equ_order_[next++] = order;

    order = 0;
    for (const Run& r : runs) {
      const face::Text& t = text(r.file);
      const face::Tokens& all = file_tokens(r.file);
      const std::vector<bool>& messages = message_lines_[static_cast<std::size_t>(r.file)];
      const char* const limit = t.bytes.data() + t.bytes.size();
      for (int n = r.first; n <= r.last; ++n, ++order) {
        const Visit v{r.file, n};
        const face::Line& at = t.lines[static_cast<std::size_t>(n - 1)];
        const std::string_view line(t.bytes.data() + at.start, static_cast<std::size_t>(at.length));
        const face::LineTokens& lt = all.lines[static_cast<std::size_t>(n - 1)];
        if (at.split > 0) long_line(v, line);
        if (lt.definition) {
          definition_line(v, line, lt.text_column, order);
          continue;  // swallowed: the scanner never sees it
        }
        const bool message = static_cast<std::size_t>(n) < messages.size() && messages[static_cast<std::size_t>(n)];
        if (!message && is_plain(all, lt, line, limit, order, lt.continued)) continue;
        statement_line(v, line, tokens_of(v.file, v.line), order, lt.continued);
      }
    }
  }

  // What the name `word` is: a reserved word, a label, an EQU name (and
  // which), as names_ tells; the names met are kept in a table of their own.
  // `limit`: the end of the bytes `word` stands in, up to which eight bytes
  // may be read at once.
  const SeenName& name_kind(std::string_view word, const char* limit) {
    // The first 8 bytes and the last 8, packed: for a name of at most 16
    // bytes, equal packs are the same name.
    std::uint64_t head = 0, tail = 0;
    const std::size_t n = word.size();
    if (n >= 8) {
      std::memcpy(&head, word.data(), 8);
      std::memcpy(&tail, word.data() + n - 8, 8);
    } else if (limit - word.data() >= 8) {
      std::memcpy(&head, word.data(), 8);
      head &= ~std::uint64_t{0} >> (64 - 8 * n);  // the bytes of the word alone (n is at least 1)
      if constexpr (std::endian::native == std::endian::big) head = __builtin_bswap64(head) >> (64 - 8 * n);
    } else {
      for (std::size_t k = 0; k < n; ++k) head |= std::uint64_t{static_cast<unsigned char>(word[k])} << (8 * k);
    }
    const std::size_t mask = seen_.size() - 1;
    for (std::size_t at = ((head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull) >> 52;; at = (at + 1) & mask) {
      SeenName& slot = seen_[at];
      if (slot.kind == 0) {
        if (++seen_count_ * 2 > seen_.size()) break;  // the table is half full: look it up alone
        slot = classified(word);
        slot.head = head, slot.tail = tail;
        return slot;
      }
      if (slot.head == head && slot.tail == tail && slot.word.size() == n &&
          (n <= 16 || std::memcmp(slot.word.data(), word.data(), n) == 0))
        return slot;
    }
    lone_ = classified(word);
    return lone_;
  }
  SeenName classified(std::string_view word) const {
    SeenName name{word, 0, 0, kKnown, -1};
    if (face::find_word(word)) {
      name.kind |= kReserved;
    } else if (auto it = names_.find(word); it != names_.end()) {
      name.kind |= it->second.kind;
      name.equ = it->second.equ;
    }
    return name;
  }

  // True when a statement line that no message names can give no warning:
  // it holds no string, no number past 16 bits, no EQU name but those
  // defined above `order` whose text holds no operator, no DS label as the
  // target of a jump, and no name that stands after the statement's first
  // word and is neither a reserved word nor a label. Every other warning of
  // a statement line needs a message on it. `continued`: the line starts
  // inside a string or a block comment, so every name on it is an operand.
  bool is_plain(const face::Tokens& all, const face::LineTokens& lt, std::string_view line, const char* limit, int order,
                bool continued) {
    const face::Token* const end = all.tokens.data() + lt.first + lt.count;
    auto next_code = [&](const face::Token* k) {
      while (k < end && k->kind == face::TokenKind::comment) ++k;
      return k;
    };
    auto is_colon = [&](const face::Token* k) {
      return k < end && k->kind == face::TokenKind::punct && k->length == 1 &&
             line[static_cast<std::size_t>(k->column - 1)] == ':';
    };
    int code = 0;                   // the place of the token among those that are no comment
    int head = continued ? -1 : 0;  // the place of the statement's first token after a "label:"
    std::string_view head_word;     // that token, when it is a name
    for (const face::Token* t = next_code(all.tokens.data() + lt.first); t < end; t = next_code(t + 1), ++code) {
      const std::string_view text =
          line.substr(static_cast<std::size_t>(t->text_column - 1), static_cast<std::size_t>(t->text_length));
      if (t->kind == face::TokenKind::string) return false;
      if (t->kind == face::TokenKind::number && t->text_length >= 5) {
        const std::optional<Literal> l = read_literal(text);
        if (l && !l->reported && l->value > 0xFFFF) return false;  // wide_literal's warning
      }
      if (t->kind != face::TokenKind::name) continue;
      if (code == 0 && !continued && is_colon(next_code(t + 1))) head = 2;
      if (code == head) head_word = text;
      const SeenName& name = name_kind(text, limit);
      if (name.kind & kReserved) continue;
      if (name.kind & kEquName) {
        // In place of the name: a text without an operator, defined above.
        const auto index = static_cast<std::size_t>(name.equ);
        if (has_operator_[index] || equ_order_[index] >= order) return false;
        continue;
      }
      const face::Token* after = next_code(t + 1);
      if ((name.kind & kDsLabel) && !continued && after == end && is_jump(head_word)) return false;
      if (text[0] == '_' || code <= head || (name.kind & (kLabel | kDsLabel)) || is_colon(after)) continue;
      return false;
    }
    return true;
  }

  // The first definition of `name` when it replaces words on a line read at
  // `order`: in pass 2 every definition does (the assembler's pass 2 works
  // with the complete table); in pass 1 those made before.
  const face::Equ* replacing(std::string_view name, int order, bool last_pass) const {
    auto it = first_equ_.find(std::string(name));
    if (it == first_equ_.end()) return nullptr;
    const face::Equ& e = record_.equs[static_cast<std::size_t>(it->second)];
    if (e.text == e.name) return nullptr;  // replaced by itself: nothing changes
    if (last_pass && record_.pass == 2) return &e;
    // The comparison is strict: a definition does not replace words on its own line.
    return equ_order_[static_cast<std::size_t>(it->second)] < order ? &e : nullptr;
  }

  // Names inside a string replaced by their EQU texts.
  void names_in_string(const Visit& v, std::string_view line, const Token& t, int order, bool last_pass) {
    const int base = static_cast<int>(t.text.data() - line.data()) + 1;
    for (std::size_t i = 0; i < t.text.size();) {
      if (!is_name_char(t.text[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < t.text.size() && is_name_char(t.text[end])) ++end;
      const std::string_view word = t.text.substr(i, end - i);
      if (const face::Equ* e = replacing(word, order, last_pass)) {
        warn(v.file, v.line, base + static_cast<int>(i),
             quoted(word) + " inside this string is the EQU name defined at " + place(e->file, e->line) +
                 ": tarnel replaces it by its text " + quoted(e->text) +
                 " there too, which changes the string's bytes; rename the EQU name, or write the string in "
                 "pieces around the word");
        relate(*e);
      }
      i = end;
    }
  }

  void backslashes(const Visit& v, std::string_view line, const Token& t) {
    const int base = static_cast<int>(t.text.data() - line.data()) + 1;
    for (std::size_t i = 0; i + 1 < t.text.size(); ++i) {
      // Only a backslash before one of these characters looks like an escape that the writer
      // expected to work; other pairs are passed over.
      if (t.text[i] != '\\' || std::string_view("nrt0abfvex\\'\"").find(t.text[i + 1]) == std::string_view::npos)
        continue;
      warn(v.file, v.line, base + static_cast<int>(i),
           quoted(t.text.substr(i, 2)) + " in a string is two characters, a backslash and " +
               quoted(t.text.substr(i + 1, 1)) +
               ": tarnel knows no escapes; write the byte as a number item of its own, as in DB 'text',0Dh,0Ah");
      // The second character of a reported pair is skipped as well, so two backslashes followed by
      // an n give one warning for the first pair and none for the second backslash with the n.
      ++i;
    }
  }

  // An EQU definition line: its text as pass 1 records it.
  void definition_line(const Visit& v, std::string_view line, int text_column, int order) {
    const std::vector<Token> text_tokens(tokens_of(v.file, v.line, text_column));
    for (std::size_t k = 0; k < text_tokens.size(); ++k) {  // the text as the new name stands for it
      auto it = text_tokens[k].kind == Token::word ? first_equ_.find(std::string(text_tokens[k].text)) : first_equ_.end();
      if (it == first_equ_.end() || equ_order_[static_cast<std::size_t>(it->second)] >= order) continue;
      if (has_operator_[static_cast<std::size_t>(it->second)]) {
        equ_operator(v, text_tokens, k, it->second, 0);
        break;
      }
    }
    for (const Token& t : text_tokens) {
      if (t.kind == Token::string) {
        names_in_string(v, line, t, order, false);
        string_bytes(v, line, t, false);
      }
      if (t.kind == Token::number) wide_literal(v, t);
      if (t.kind != Token::word) continue;
      const int column = static_cast<int>(t.text.data() - line.data()) + 1;
      if (is_hex_without_digit(t.text) && !face::find_word(t.text) && !labels_.count(std::string(t.text)) &&
          !first_equ_.count(std::string(t.text)))
        warn(v.file, v.line, column,
             quoted(t.text) +
                 " is read as a label, not as a number, wherever this text is put: a hexadecimal "
                 "number must start with a digit; write 0" +
                 std::string(t.text),
             {{v.file, v.line, column, 0, "0"}});
      auto it = first_equ_.find(std::string(t.text));
      if (it == first_equ_.end() || equ_order_[static_cast<std::size_t>(it->second)] <= order) continue;
      const face::Equ& e = record_.equs[static_cast<std::size_t>(it->second)];
      warn(v.file, v.line, column,
           quoted(t.text) + " is defined by EQU below, at " + place(e.file, e.line) +
               ": tarnel records this text with the word as written and never replaces it where the text is put; "
               "move that definition above this one");
      relate(e);
    }
  }

  // `continued`: the line starts inside a string or a block comment, so
  // its first token is no statement's start.
  void statement_line(const Visit& v, std::string_view line, const std::vector<Token>& tokens, int order,
                      bool continued) {
    const std::size_t head = continued ? tokens.size() : statement_head(tokens);
    const bool include_line =
        head < tokens.size() && tokens[head].kind == Token::directive && tokens[head].text == ".include";
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      const Token& t = tokens[k];
      if (t.kind == Token::string) {
        names_in_string(v, line, t, order, true);
        if (!include_line) backslashes(v, line, t);
        if (!include_line) string_bytes(v, line, t, head < tokens.size() && is_data_word(tokens[head].text));
      } else if (t.kind == Token::number) {
        if (t.text.size() >= 5) wide_literal(v, t);  // "65536", "0x10000": none shorter is past 16 bits
      } else if (t.kind == Token::word) {
        word_use(v, tokens, k, order, continued || k > head);
      } else if (t.kind == Token::directive) {
        directive_case(v, t);
      }
    }
    if (head < tokens.size() && has_message(v.file, v.line, {face::Code::syntax_error})) {
      broken_statement(v, tokens, head);
      for (std::size_t k = head + 1; k < tokens.size(); ++k)
        if (tokens[k].kind == Token::word && face::find_word(tokens[k].text))
          reserved_operands_.push_back(
              {v.file, v.line, tokens[k].column, static_cast<int>(tokens[k].text.size()), std::string(tokens[k].text)});
    }
    if (continued) return;
    jump_to_data(v, tokens, head);
    if (tokens.size() >= 2 && tokens[0].kind == Token::word && face::find_word(tokens[0].text) &&
        tokens[1].kind == Token::punct && tokens[1].text == ":" && has_message(v.file, v.line, {face::Code::syntax_error})) {
      const face::Word* word = face::find_word(tokens[0].text);
      warn(v.file, v.line, tokens[0].column,
           quoted(tokens[0].text) + " is " + what_word_is(*word) +
               ", a reserved word, and cannot name a label: tarnel reports a syntax error; choose another name");
      reserved_labels_.push_back({findings_.size() - 1, std::string(tokens[0].text)});
    }
  }

  // A name in the code of a statement line; `operand`: it stands after the
  // statement's first word.
  void word_use(const Visit& v, const std::vector<Token>& tokens, std::size_t k, int order, bool operand) {
    const Token& t = tokens[k];
    if (face::find_word(t.text)) return;
    const std::string name(t.text);
    const bool defines = k + 1 < tokens.size() && tokens[k + 1].kind == Token::punct && tokens[k + 1].text == ":";
    auto equ = first_equ_.find(name);
    if (equ != first_equ_.end()) {
      const int at = equ_order_[static_cast<std::size_t>(equ->second)];
      // A line that only pass 1 reads (pass 2 takes its raw text for a
      // definition) is not read in pass 2 at all.
      if (at < order) equ_operator(v, tokens, k, equ->second, statement_head(tokens) + 1);
      if (at > order && !looks_like_definition(raw(v.file, v.line))) {
        const face::Equ& e = record_.equs[static_cast<std::size_t>(equ->second)];
        warn(v.file, v.line, t.column,
             quoted(name) + " is used above its EQU definition at " + place(e.file, e.line) +
                 ": tarnel's pass 1 reads it as written, pass 2 as " + quoted(e.text) +
                 ", so the two passes can disagree on addresses; move the definition above its first use");
        relate(e);
      }
      return;
    }
    if (defines || name[0] == '_' || !operand) return;
    if (k + 1 < tokens.size() && tokens[k + 1].kind == Token::punct && tokens[k + 1].text == "." &&
        has_message(v.file, v.line, {face::Code::bit_byte_range, face::Code::bit_byte_range_2f})) {
      warn(v.file, v.line, t.column,
           quoted(name + "." + (k + 2 < tokens.size() ? std::string(tokens[k + 2].text) : std::string())) +
               " takes a bit of a label, and every label is 0 in pass 1: tarnel reports the byte as out of range "
               "and stops after pass 1; give the byte by EQU (" +
               upper(name) + " EQU 20h) or as a number");
      return;
    }
    if (labels_.count(name)) return;
    auto other_case = labels_by_case().find(lower(name));
    if (other_case != labels_by_case().end()) {
      const face::Label& l = record_.labels[static_cast<std::size_t>(other_case->second)];
      warn(v.file, v.line, t.column,
           quoted(name) + " is not defined, but " + quoted(l.name) + " is, at " + place(l.file, l.line) +
               ": tarnel's labels are case-sensitive, so this one is unknown; write " + l.name,
           {{v.file, v.line, t.column, static_cast<int>(name.size()), l.name}});
      relate(l);
      return;
    }
    for (const auto& e : record_.equs)
      if (lower(e.name) == lower(name)) {
        warn(v.file, v.line, t.column,
             quoted(name) + " is not replaced: the EQU name defined at " + place(e.file, e.line) + " is " +
                 quoted(e.name) + ", and names are case-sensitive, so tarnel reads this word as a label; write " +
                 e.name,
             {{v.file, v.line, t.column, static_cast<int>(name.size()), e.name}});
        relate(e);
        return;
      }
    if (is_hex_without_digit(name)) {
      warn(v.file, v.line, t.column,
           quoted(name) +
               " is read as a label, not as a number: a hexadecimal number must start with a digit; write 0" + name,
           {{v.file, v.line, t.column, 0, "0"}});
    }
  }

  // The raw line is a definition as pass 2 recognises one: a first word
  // (letters, digits and '_', or one other character), blanks, "equ" in any
  // case, a blank or tab, and a text.
  static bool looks_like_definition(std::string_view s) {
    // The first character is accepted whatever it is, so the scan starts at 1; only a name
    // character lets the name grow longer.
    std::size_t i = 1;
    if (s.empty()) return false;
    if (is_name_char(s[0]))
      while (i < s.size() && is_name_char(s[i])) ++i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Four characters must be left, "equ" and its blank, before they are looked at; shorter lines
    // are no definition.
    if (s.size() - i < 4 || lower(s.substr(i, 3)) != "equ" || (s[i + 3] != ' ' && s[i + 3] != '\t')) return false;
    const std::string_view text = s.substr(i + 4);
    // The first character that is not blank must exist and must not be the one that starts a
    // comment. "K1 EQU 5" passes, while "K1 EQU ; note" has no text and fails.
    return text.find_first_not_of(" \t") != std::string_view::npos && text.find_first_not_of(" \t") != text.find(';');
  }

  static bool is_hex_without_digit(std::string_view name) {
    // "FFh" qualifies, but "0FFh" and "12h" start with a digit and "h" is too short. An ordinary
    // name such as "Each" qualifies too, so callers first rule out the names they know.
    if (name.size() < 2 || (name.back() != 'h' && name.back() != 'H')) return false;
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    return !std::isdigit(static_cast<unsigned char>(name[0]));
  }

  // ---- traps of the line reader, the scanner and the counters

  static bool is_data_word(std::string_view word) {
    const std::string w = lower(word);
    return w == "db" || w == "dw";
  }

  // A string's tabs (each read as a blank) and its bytes above 7Fh (put in
  // the image as they stand). `item`: a DB or DW string, not a character.
  void string_bytes(const Visit& v, std::string_view line, const Token& t, bool item) {
    const int base = static_cast<int>(t.text.data() - line.data()) + 1;
    const std::size_t tab = t.text.find('\t');
    if (tab != std::string_view::npos) string_tab(v, line, t, item, base + static_cast<int>(tab));
    std::string high;
    int count = 0, first = 0;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      const unsigned byte = static_cast<unsigned char>(t.text[i]);
      if (byte < 0x80) continue;
      if (count++ == 0) first = base + static_cast<int>(i);
      if (count <= 8) high += (high.empty() ? "" : " ") + hex_byte(byte);
    }
    if (count == 0) return;
    if (count > 8) high += " ...";
    warn(v.file, v.line, first,
         "this string holds " + std::to_string(count) + (count == 1 ? " byte" : " bytes") + " above 7Fh (" + high +
             "): tarnel takes each byte of the file as it stands, so a UTF-8 character gives its two to four bytes "
             "and a Latin-1 one a single byte; write such a byte as a number if another code is meant");
  }

  void string_tab(const Visit& v, std::string_view line, const Token& t, bool item, int column) {
    // Whole on this line: its opening quote at its column, its closing one
    // right after its text.
    const std::size_t open = static_cast<std::size_t>(t.column - 1);
    const std::size_t close = static_cast<std::size_t>(t.text.data() - line.data()) + t.text.size();
    const bool whole = open < line.size() && close < line.size() && line[open] == line[close] &&
                       static_cast<std::size_t>(t.text.data() - line.data()) == open + 1;
    const std::string quote(1, whole ? line[open] : '\'');
    std::vector<Edit> fix;
    std::string how;
    if (item) {
      how = "write the tab as a number item of its own, as in DB 'a',9,'b'";
      if (whole) fix.push_back({v.file, v.line, column, 1, quote + ",9," + quote});
    } else if (t.text.size() == 1) {
      how = "write 9";
      if (whole) fix.push_back({v.file, v.line, t.column, 3, "9"});
    } else {
      how = "write the byte 9 as a number";
    }
    warn(v.file, v.line, column,
         std::string("a tab inside a ") + (item || t.text.size() != 1 ? "string" : "character constant") +
             " is read as a blank (20h), not as 09h: tarnel turns every tab of a line into a blank before it reads "
             "the line; " + how,
         std::move(fix));
  }

  // A literal past 16 bits that the scanner takes without a message.
  void wide_literal(const Visit& v, const Token& t) {
    const std::optional<Literal> l = read_literal(t.text);
    if (!l || l->reported || l->value <= 0xFFFF) return;
    warn(v.file, v.line, t.column,
         quoted(t.text) + " is more than 16 bits: tarnel takes it modulo 65536, as " +
             number(static_cast<int>(l->value & 0xFFFF)) + ", without a message; write a value from 0 to 65535");
  }

  void long_line(const Visit& v, std::string_view line) {
    const int split = text(v.file).lines[static_cast<std::size_t>(v.line - 1)].split;
    warn(v.file, v.line, split,
         "this line is " + std::to_string(line.size()) +
             " characters long: tarnel reads 256 of them, reports \"Too long string\", drops the character at "
             "column " + std::to_string(split) + " and reads the rest, from column " + std::to_string(split + 1) +
             ", as a line of its own, so the line numbers in its messages after this line are one more than the "
             "file's; break the line in two");
  }

  // A jump or call whose target is a DS label.
  // A word of up to 8 letters in lower case, packed into one number.
  static constexpr std::uint64_t packed(std::string_view word) {
    std::uint64_t code = 0;
    for (char c : word) code = code << 8 | static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return code;
  }

  // A jump or call mnemonic, in any letter case.
  static bool is_jump(std::string_view mnemonic) {
    static constexpr std::uint64_t kJumps[] = {
        packed("ajmp"), packed("ljmp"), packed("sjmp"), packed("jmp"), packed("acall"), packed("lcall"),
        packed("call"), packed("jz"),   packed("jnz"),  packed("jc"),  packed("jnc"),   packed("jb"),
        packed("jnb"),  packed("jbc"),  packed("cjne"), packed("djnz")};
    if (mnemonic.size() < 2 || mnemonic.size() > 5) return false;
    return std::find(std::begin(kJumps), std::end(kJumps), packed(mnemonic)) != std::end(kJumps);
  }

  void jump_to_data(const Visit& v, const std::vector<Token>& tokens, std::size_t head) {
    if (ds_labels_ == 0 || head + 1 >= tokens.size() || tokens[head].kind != Token::word ||
        tokens.back().kind != Token::word || !(ds_lengths_ >> std::min<std::size_t>(tokens.back().text.size(), 63) & 1))
      return;
    const std::string_view mnemonic = tokens[head].text;
    if (!is_jump(mnemonic)) return;
    const Token& target = tokens.back();
    const Token& before = tokens[tokens.size() - 2];
    if (target.kind != Token::word || (tokens.size() - 1 != head + 1 && before.text != ",")) return;
    auto it = labels_.find(std::string(target.text));
    if (it == labels_.end()) return;
    const face::Label& l = record_.labels[static_cast<std::size_t>(it->second)];
    if (l.kind != face::LabelKind::ds) return;
    char address[8];
    std::snprintf(address, sizeof address, "%04Xh", static_cast<unsigned>(l.value));
    warn(v.file, v.line, target.column,
         quoted(target.text) + " is defined by DS at " + place(l.file, l.line) + ", an address of internal RAM (" +
             hex_byte(l.value & 0xFF) + "), not of code: tarnel " + (lower(mnemonic).find("call") != std::string::npos ? "calls" : "jumps to") +
             " code address " + (std::isdigit(static_cast<unsigned char>(address[0])) ? "" : "0") + address +
             " without a message; name a code label");
    relate(l);
  }

  // The tokens of each EQU text, read on their own, once.
  std::map<int, std::pair<face::Text, face::Tokens>> equ_texts_;
  const std::pair<face::Text, face::Tokens>& equ_text(int index) {
    auto it = equ_texts_.find(index);
    if (it != equ_texts_.end()) return it->second;
    face::Text t = face::read_text(record_.equs[static_cast<std::size_t>(index)].text);
    face::Tokens k = face::tokens(t);
    return equ_texts_.emplace(index, std::make_pair(std::move(t), std::move(k))).first->second;
  }
  std::vector<Token> equ_tokens(int index) {
    const auto& [t, k] = equ_text(index);
    std::vector<Token> out;
    for (const face::Token& token : k.tokens)
      if (token.kind != face::TokenKind::comment) out.push_back({kind_of(token.kind), token.column, face::token_text(t, token)});
    return out;
  }

  // The EQU name that `t` is, when its text holds an operator.
  const face::Equ* operator_text(const Token& t) const {
    if (t.kind != Token::word) return nullptr;
    const face::Equ* e = equ_named(t.text);
    return e && e->text.find_first_of("+-|&*/%^<>~") != std::string::npos ? e : nullptr;
  }

  // `from` to `to` of `tokens` with every EQU name put in as its text, in
  // parentheses when `bracket` and the text holds an operator.
  std::vector<Token> substituted(const std::vector<Token>& tokens, std::size_t from, std::size_t to, bool bracket) {
    std::vector<Token> out;
    for (std::size_t k = from; k < to; ++k) {
      auto it = tokens[k].kind == Token::word ? first_equ_.find(std::string(tokens[k].text)) : first_equ_.end();
      if (it == first_equ_.end()) {
        out.push_back(tokens[k]);
        continue;
      }
      const bool wrap = bracket && operator_text(tokens[k]);
      if (wrap) out.push_back({Token::punct, 0, "("});
      for (const Token& t : equ_tokens(it->second)) out.push_back(t);
      if (wrap) out.push_back({Token::punct, 0, ")"});
    }
    return out;
  }
  std::optional<std::int16_t> value_of(const std::vector<Token>& tokens, bool labels_zero) {
    return evaluate(tokens, [&](std::string_view name) -> std::optional<int> {
      auto it = labels_.find(std::string(name));
      if (it == labels_.end()) return std::nullopt;
      return labels_zero ? 0 : record_.labels[static_cast<std::size_t>(it->second)].value;
    });
  }
  static std::string spelled(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) out += t.kind == Token::string ? "'" + std::string(t.text) + "'" : std::string(t.text);
    return out;
  }

  // An EQU text with an operator inside a larger expression, where putting
  // it in as written changes the value.
  // `first`: the first token an operand may start at.
  void equ_operator(const Visit& v, const std::vector<Token>& tokens, std::size_t k, int index, std::size_t first) {
    const face::Equ& e = record_.equs[static_cast<std::size_t>(index)];
    if (!has_operator_[static_cast<std::size_t>(index)]) return;
    auto stop = [&](std::size_t i) {
      const std::string_view t = tokens[i].text;
      return tokens[i].kind == Token::punct && (t == "," || t == "#" || t == "." || t == "/" || t == "@");
    };
    std::size_t from = k, to = k + 1;
    while (from > first && !stop(from - 1)) --from;
    while (to < tokens.size() && !stop(to)) ++to;
    if (to - from < 2) return;  // the name alone
    for (std::size_t i = from; i < k; ++i)
      if (operator_text(tokens[i])) return;  // told at the operand's first such name
    const std::vector<Token> written = substituted(tokens, from, to, false);
    const std::vector<Token> meant = substituted(tokens, from, to, true);
    const std::optional<std::int16_t> is = value_of(written, false), would = value_of(meant, false);
    if (!is || !would || *is == *would) return;
    std::vector<Edit> fix;
    const face::LineTokens& lt = file_tokens(e.file).lines[static_cast<std::size_t>(e.line - 1)];
    if (lt.definition && lt.text_column > 0) {
      fix.push_back({e.file, e.line, lt.text_column, 0, "("});
      fix.push_back({e.file, e.line, code_end(e.file, e.line), 0, ")"});
    }
    warn(v.file, v.line, tokens[k].column,
         quoted(e.name) + " stands for the text " + quoted(e.text) + " (" + place(e.file, e.line) +
             "), which tarnel puts in as written: it reads " + spelled(written) + " = " + number(*is) + ", not " +
             spelled(meant) + " = " + number(*would) + "; write the definition's text in parentheses",
         std::move(fix));
    relate(e);
  }

  // ---- traps of the whole program

  void byte_order_marks() {
    for (std::size_t f = 0; f < record_.texts.size(); ++f) {
      if (record_.texts[f].bytes.rfind("\xEF\xBB\xBF", 0) != 0) continue;
      const int file = static_cast<int>(f);
      const bool error = has_message(file, 1, {face::Code::syntax_error});
      warn(file, 1, 1,
           std::string("the file starts with a UTF-8 byte-order mark (0EFh 0BBh 0BFh): tarnel reads these bytes as "
                       "the first three characters of line 1") +
               (error ? " and reports a syntax error there" : "") + "; save the file without the mark",
           {{file, 1, 1, 3, ""}});
    }
  }

  // A definition of a single character other than a word's: every later
  // such character is replaced, in comments too.
  void single_character_names() {
    for (const face::Equ& e : record_.equs) {
      if (e.name.size() != 1 || is_name_char(e.name[0]) || e.name[0] == ' ' || e.name[0] == '\t') continue;
      std::vector<Edit> fix;
      if (e.name == ";") fix.push_back({e.file, e.line, 1, 0, ";"});
      warn(e.file, e.line, 1,
           "this line defines " + quoted(e.name) + " as an EQU name with the text " + quoted(e.text) +
               ": a line that starts with one character, then EQU, is a definition, and from here on tarnel puts " +
               quoted(e.text) + " in place of every " + quoted(e.name) + ", comments and strings included; " +
               (e.name == ";" ? "start the comment with ;;" : "put a blank before " + quoted(e.name)),
           std::move(fix));
    }
  }

  void label_count() {
    constexpr std::size_t kWarnAbove = 900;
    if (record_.labels.size() <= kWarnAbove) return;
    const face::Label& l = record_.labels[kWarnAbove];
    warn(l.file, l.line, 1,
         "this is the program's label definition " + std::to_string(kWarnAbove + 1) + " of " +
             std::to_string(record_.labels.size()) +
             ": tarnel's table holds 1024, each definition of a local label counted, and ends the run at the 1025th "
             "with \"fatal: symbol table overflow - TARNEL aborted\"; keep the labels well below 1024");
  }

  void redefinitions() {
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < record_.labels.size(); ++i) {
      const face::Label& l = record_.labels[i];
      if (l.name.empty() || l.name[0] == '_') continue;
      auto [it, is_first] = first.emplace(l.name, i);
      if (is_first || !has_message(l.file, l.line, {face::Code::redefined})) continue;
      const face::Label& was = record_.labels[it->second];
      if (was.file == l.file && was.line == l.line) {
        warn(l.file, l.line, 1,
             "this line is read a second time, its file being included more than once: tarnel defines " +
                 quoted(l.name) + " again and reports \"symbol redefined\"; include the file once");
        continue;
      }
      const std::vector<Token>& tokens = tokens_of(l.file, l.line);
      int column = 1;
      for (const Token& t : tokens)
        if (t.kind == Token::word && t.text == l.name) {
          column = t.column;
          break;
        }
      warn(l.file, l.line, column,
           quoted(l.name) + " is defined first at " + place(was.file, was.line) +
               ": tarnel reports \"symbol redefined\" for this one and would keep the first; rename one of them");
      relate(was, "the first definition of ");
    }
  }

  static std::string address(unsigned a) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", a & 0xFFFF);
    return (std::isdigit(static_cast<unsigned char>(text[0])) ? "" : "0") + std::string(text);
  }

  // Code past 0FFFFh, and code placed after it on addresses taken before.
  void placement() {
    std::size_t wrapped = record_.statements.size();
    for (std::size_t i = 0; i < record_.statements.size(); ++i) {
      const face::Statement& s = record_.statements[i];
      if (s.size <= 0 || s.address + s.size <= 0x10000) continue;
      warn(s.file, s.line, 1,
           "this statement's bytes run from " + address(s.address) + " past 0FFFFh: tarnel counts on from 0000h "
           "without a message and appends them to the image, which grows past 64 KB, so from here on a byte's "
           "place in the image is no longer its address; keep the program below 10000h");
      wrapped = i;
      break;
    }
    if (wrapped == record_.statements.size()) return;
    std::vector<int> owner(0x10000, -1);  // the statement that took each address first
    for (std::size_t i = 0; i <= wrapped; ++i) {
      const face::Statement& s = record_.statements[i];
      for (int b = 0; b < s.size; ++b)
        if (owner[(s.address + b) & 0xFFFF] < 0) owner[(s.address + b) & 0xFFFF] = static_cast<int>(i);
    }
    const face::Statement& w = record_.statements[wrapped];
    for (int b = 0x10000 - w.address; b < w.size; ++b) owner[(w.address + b) & 0xFFFF] = -1;  // its own wrap
    for (std::size_t i = wrapped + 1; i < record_.statements.size(); ++i)
      if (overlap(i, owner)) break;  // the first one tells
  }

  bool overlap(std::size_t i, std::vector<int>& owner) {
    const face::Statement& s = record_.statements[i];
    int hit = -1, at = 0;
    for (int b = 0; b < s.size; ++b) {
      int& o = owner[(s.address + b) & 0xFFFF];
      if (o >= 0 && hit < 0) hit = o, at = (s.address + b) & 0xFFFF;
      if (o < 0) o = static_cast<int>(i);
    }
    if (hit < 0) return false;
    const face::Statement& was = record_.statements[static_cast<std::size_t>(hit)];
    warn(s.file, s.line, 1,
         std::string(s.fill == s.size ? "this ORG's fill of 0FFh bytes reaches " : "this statement's bytes go to ") +
             address(static_cast<unsigned>(at)) + ", an address that already holds a byte from " +
             place(was.file, was.line) +
             ": after 0FFFFh tarnel counts on from 0000h, so from here on the code shares its addresses with the "
             "code before, while the image holds both, one after the other; give each part addresses of its own");
    return true;
  }

  // DS reservations that reach the special function registers at 80h, or
  // past 0FFh.
  void data_ranges() {
    bool past = false;  // the DS label before was past 0FFh: one warning tells the run of them
    for (const face::Label& l : record_.labels) {
      if (l.kind != face::LabelKind::ds) continue;
      const std::optional<int> size = ds_size(l);
      if (!size || *size == 0) continue;
      const unsigned start = l.value, end = l.value + static_cast<unsigned>(*size) - 1;
      const bool was_past = std::exchange(past, end > 0xFF);
      if (end > 0xFF) {
        if (was_past) continue;
        warn(l.file, l.line, 1,
             quoted(l.name) + " reserves " + ram_address(start) + (end > start ? " to " + ram_address(end) : "") +
                 ", past 0FFh, the end of internal RAM: tarnel's data counter goes on without a message, and a "
                 "direct address takes only its low byte; move the data down");
      } else if (start < 0x80 && end >= 0x80) {
        const std::string at = "MOV " + l.name + "+" + std::to_string(0x80 - start) + ",#1";
        warn(l.file, l.line, 1,
             quoted(l.name) + " reserves " + hex_byte(start) + " to " + hex_byte(end) +
                 ", past 7Fh: from 80h up a direct address is a special function register, not RAM, so " + at +
                 " writes " + register_at(0x80) + registers_after(0x81, end) +
                 "; tarnel gives no message; move the data below 80h");
      }
    }
  }

  // The DS size of the label `l`, as pass 1 counts it (labels are 0 there).
  std::optional<int> ds_size(const face::Label& l) {
    const std::vector<Token> tokens = tokens_of(l.file, l.line);
    std::size_t k = 0;
    while (k < tokens.size() && !(tokens[k].kind == Token::word && lower(tokens[k].text) == "ds")) ++k;
    if (k == tokens.size()) return std::nullopt;
    if (k + 1 == tokens.size()) return 1;
    const std::optional<std::int16_t> v = value_of(substituted(tokens, k + 1, tokens.size(), false), true);
    if (!v) return std::nullopt;
    return *v & 0xFF;
  }

  // The special function register at `a` ("P0 (80h)"), or the address.
  static std::string register_at(unsigned a) {
    for (const face::Word& w : face::reserved_words())
      if (w.kind == face::WordKind::sfr && static_cast<unsigned>(w.value) == a)
        return upper(w.text) + " (" + hex_byte(a) + ")";
    return "the address " + hex_byte(a);
  }
  static std::string registers_after(unsigned from, unsigned to) {
    std::string names;
    for (unsigned a = from; a <= to; ++a) {
      const std::string r = register_at(a);
      if (r[0] != 't') names += ", " + r;
    }
    return names.empty() ? "" : " (and " + names.substr(2) + " after it)";
  }

  void directive_case(const Visit& v, const Token& t) {
    const std::string_view name = t.text.substr(1);
    if (name == "include" || lower(name) != "include" || !has_message(v.file, v.line, {face::Code::unknown_directive})) return;
    warn(v.file, v.line, t.column,
         quoted(t.text) +
             " is not a directive: only '.include' in lower case is, so tarnel reports an unknown directive and "
             "reads no file; write .include",
         {{v.file, v.line, t.column, static_cast<int>(t.text.size()), ".include"}});
  }

  // A statement with a syntax error: an unknown mnemonic, or an operand form
  // the instruction lacks.
  void broken_statement(const Visit& v, const std::vector<Token>& tokens, std::size_t head) {
    const Token& t = tokens[head];
    if (t.kind != Token::word) return;
    // Once an EQU name is replaced, the assembler parses something other than the raw line, so the
    // raw tokens can't show which form was wrong and nothing is said.
    for (std::size_t k = head; k < tokens.size(); ++k)
      if (tokens[k].kind == Token::word && first_equ_.count(std::string(tokens[k].text))) return;  // replaced text
    const face::Word* word = face::find_word(t.text);
    const bool next_is_colon = head + 1 < tokens.size() && tokens[head + 1].text == ":";
    if (!word && !next_is_colon) {
      unknown_mnemonic(v, tokens, head);
    } else if (word && word->kind == face::WordKind::mnemonic) {
      missing_form(v, tokens, head);
    }
  }

  void unknown_mnemonic(const Visit& v, const std::vector<Token>& tokens, std::size_t head) {
    const Token& t = tokens[head];
    const std::string name(t.text);
    if (head + 1 < tokens.size() && lower(tokens[head + 1].text) == "equ") {
      if (t.column > 1 || head > 0) {
        const std::string_view before = raw(v.file, v.line).substr(0, static_cast<std::size_t>(t.column - 1));
        std::vector<Edit> fix;
        if (head == 0 && before.find_first_not_of(" \t") == std::string_view::npos)
          fix.push_back({v.file, v.line, 1, t.column - 1, ""});
        warn(v.file, v.line, 1,
             "an EQU definition must start in the first column: tarnel reads this line as a statement and reports "
             "a syntax error; remove the blanks before " +
                 name,
             std::move(fix));
      }
      return;
    }
    const face::Word* next = head + 1 < tokens.size() ? face::find_word(tokens[head + 1].text) : nullptr;
    if (next && (next->kind == face::WordKind::mnemonic || next->kind == face::WordKind::keyword)) {
      warn(v.file, v.line, t.column,
           quoted(name) +
               " is not an instruction: tarnel reads it as a label without its colon and reports a "
               "syntax error; write " +
               name + ":",
           {{v.file, v.line, t.column + static_cast<int>(name.size()), 0, ":"}});
      return;
    }
    std::string message = quoted(name) +
                          " is not an instruction: tarnel reads it as a label without its colon and "
                          "reports a syntax error";
    const std::vector<std::string> near = nearest_mnemonics(name);
    if (!near.empty()) message += "; did you mean " + joined(near, " or ") + "?";
    warn(v.file, v.line, t.column, message);
    // A name alone on its line from its first column is most often a label
    // whose colon was left out.
    if (head == 0 && head + 1 == tokens.size() && t.column == 1)
      findings_.back().choices.push_back(
          {"write " + name + ":", {{v.file, v.line, t.column + static_cast<int>(name.size()), 0, ":"}}});
    const bool lower_case = std::islower(static_cast<unsigned char>(name[0])) != 0;
    for (const std::string& m : near) {
      const std::string written = lower_case ? lower(m) : m;
      findings_.back().choices.push_back(
          {"write " + written, {{v.file, v.line, t.column, static_cast<int>(name.size()), written}}});
    }
  }

  void missing_form(const Visit& v, const std::vector<Token>& tokens, std::size_t head) {
    const std::string mnemonic = upper(tokens[head].text);
    const std::optional<std::string> written = operand_form(tokens, head + 1);
    if (!written) return;
    const std::vector<std::string> forms = forms_of(mnemonic);
    if (forms.empty() || form_matches(*written, forms)) return;
    std::string shown;
    for (const auto& f : forms) shown += (shown.empty() ? "" : " | ") + (f.empty() ? std::string("no operands") : f);
    const std::string_view line = raw(v.file, v.line);
    const int end = code_end(v.file, v.line);
    if (head + 1 >= tokens.size()) {
      warn(v.file, v.line, tokens[head].column,
           mnemonic + " needs operands: tarnel reports a syntax error; " + mnemonic + " takes " + shown);
      return;
    }
    const int from = tokens[head + 1].column - 1;
    const std::string operands = quoted(line.substr(static_cast<std::size_t>(from), end - 1 - from));
    bool bad_pointer = false;  // @R2 to @R7
    for (char r = '2'; r <= '7'; ++r) bad_pointer |= written->find(std::string("@R") + r) != std::string::npos;
    warn(v.file, v.line, tokens[head].column,
         mnemonic + " has no operand form " + operands + ": tarnel reports a syntax error" +
             (bad_pointer ? " (only R0 and R1 can point, as @R0 and @R1)" : "") + "; " + mnemonic + " takes " + shown);
  }
};

}  // namespace

std::vector<Finding> check(const face::Result& result) { return Checker(result).run(); }

Checked check_keeping_tokens(const face::Result& result) {
  Checker checker(result);
  Checked checked;
  checked.findings = checker.run();
  checked.tokens = checker.take_tokens();
  return checked;
}

std::vector<Finding> check(const face::Result& result, const face::Sources& sources) {
  // The texts as `sources` holds them now, which may differ from the run's.
  face::Result reread = result;
  face::read_texts(reread.record, sources);
  return check(reread);
}

std::vector<Finding> errors(const face::Result& result, const face::Sources& sources) {
  face::Result reread = result;
  face::read_texts(reread.record, sources);
  return Checker(reread).errors_only();
}

int edit_distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

std::string format(const face::Result& result, const Finding& finding) {
  const auto& files = result.record.files;
  const std::string name = finding.file >= 0 && finding.file < static_cast<int>(files.size())
                               ? files[static_cast<std::size_t>(finding.file)].name
                               : std::string("tarnel");
  return face::escaped(name) + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
         (finding.severity == Severity::error ? "error" : "warning") + ": " + face::escaped(finding.message);
}

}  // namespace tarnel::check
