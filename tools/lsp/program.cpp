// The program's files, the words at positions resolved as the assembler
// resolves them (EQU names first, then labels, local labels by address),
// and the answers built from the record.
#include "lsp/program.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "isa/instruction_set.h"
#include "lsp/text.h"
#include "lsp/values.h"

namespace tarnel::lsp {
namespace {

// Turns the record of a finished assembly into answers about places in its files. The constructor
// folds the record's files into one entry per path; a query then finds its file by path,
// target_at() decides what the word at the position stands for, and hover, definition, references
// and rename go on from that target. Reference lists, reference counts and rename edits share
// occurrences(). Tokens, names, statements by line and local references are computed on first use
// and kept, so the record must not change after construction. Lines and columns count from 0 here
// but from 1 in the record, hence the many "- 1".
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Both ends count, so a cursor just behind the last letter still hits the word: a stretch from 4
// to 7 holds columns 4, 5, 6 and 7. An empty stretch holds nothing.
bool contains(const Stretch& at, int line, int column) {
  return at.line == line && at.begin <= column && column <= at.end && at.begin < at.end;
}

// The first name on `line` or after it.
std::vector<Name>::const_iterator names_from(const std::vector<Name>& names, int line) {
  // A binary search, which needs the names in ascending line order; names() keeps the order of the
  // tokens it reads.
  return std::lower_bound(names.begin(), names.end(), line, [](const Name& n, int l) { return n.at.line < l; });
}

bool is_word_char(char c) { return face::is_word_char(c); }

// The word of `line` (as EQU substitution splits it) that holds the byte at
// `column` or ends there, when it is a run of word characters; begin == end
// when there is none.
Stretch equ_word_at(std::string_view line, int column) {
  // A column equal to the line's length is accepted: it is the cursor behind the last byte.
  if (column < 0 || column > static_cast<int>(line.size())) return {0, 0, 0};
  for (const face::EquWord& w : face::equ_words(line)) {
    const int begin = w.column - 1;
    if (begin > column) break;
    // In "X EQU 5" column 1 gives the word from 0 to 1, because the end counts. A piece that
    // starts with another kind of byte, such as punctuation, is passed over. The line in the
    // result is 0, and target_at() fills in the real one.
    if (column <= begin + w.length && is_word_char(line[static_cast<std::size_t>(begin)]))
      return {0, begin, begin + w.length};
  }
  return {0, column, column};
}

// Every word of `text` equal to `word`, in order: what EQU substitution
// would replace were `word` an EQU name.
std::vector<Stretch> find_equ_words(const FileText& text, std::string_view word) {
  std::vector<Stretch> found;
  if (word.empty()) return found;
  for (int n = 0; n < text.line_count(); ++n) {
    const std::string_view line = text.line(n);
    // Comments and strings are searched too, since the words come from the raw line and not from
    // the scanner's tokens.
    for (const face::EquWord& w : face::equ_words(line))
      if (line.substr(static_cast<std::size_t>(w.column - 1), static_cast<std::size_t>(w.length)) == word)
        found.push_back({n, w.column - 1, w.column - 1 + w.length});
  }
  return found;
}

}  // namespace

// Two kinds of file index meet here. The record has one entry for each reading of a file, while
// files_ has one for each path; record_files_ leads from the first to the second. For readings of
// a, b and a again, files_ holds a and b, and record_files_ holds 0, 1, 0.
Program::Program(std::string main, face::Result result, std::vector<check::Finding> findings,
                 std::vector<std::optional<face::Tokens>> tokens)
    : result_(std::move(result)), findings_(std::move(findings)) {
  const auto& texts = result_.record.texts;
  for (std::size_t i = 0; i < result_.record.files.size(); ++i) {
    const face::File& file = result_.record.files[i];
    int index = file_index(file.path);
    if (index < 0) {
      index = static_cast<int>(files_.size());
      File added{file.path, file.name, -1, std::nullopt, std::nullopt};
      // record_file is the first reading whose text was opened, and stays -1 while there is none.
      // The other methods test it before they ask for the file's text.
      if (i < texts.size() && texts[i].opened) added.record_file = static_cast<int>(i);
      files_.push_back(std::move(added));
      paths_.push_back(file.path);
    } else if (File& f = files_[static_cast<std::size_t>(index)];
               f.record_file < 0 && i < texts.size() && texts[i].opened) {
      // An earlier entry for this path had no opened text, so this reading supplies it. Once set,
      // record_file is not replaced by later readings.
      f.record_file = static_cast<int>(i);
    }
    // Pushed for each record file, new path or not, so that record_files_ stays parallel to
    // record.files.
    record_files_.push_back(index);
  }
  // Tokens the caller already has are taken over by record index. A slot left empty is no error:
  // tokens() then scans the file when it is first asked.
  for (File& f : files_)
    if (f.record_file >= 0 && static_cast<std::size_t>(f.record_file) < tokens.size())
      f.tokens = std::move(tokens[static_cast<std::size_t>(f.record_file)]);
  if (files_.empty()) {  // the main file could not be opened: its notes still go to it
    // After this files_ has at least one entry, which notes() needs: it sends a finding without a
    // file to index 0.
    files_.push_back({main, main, -1, std::nullopt, std::nullopt});
    paths_.push_back(main);
  }
}

// Paths are compared as plain strings, so a different spelling of the same file is not found. The
// result is an index into files_, not into record.files.
int Program::file_index(const std::string& path) const {
  for (std::size_t i = 0; i < paths_.size(); ++i)
    if (paths_[i] == path) return static_cast<int>(i);
  return -1;
}

// Gives nothing both for a path outside the program and for a file of the program whose text was
// not opened.
std::optional<FileText> Program::text(const std::string& path) const {
  const int file = file_index(path);
  if (file < 0) return std::nullopt;
  const int text = files_[static_cast<std::size_t>(file)].record_file;
  if (text < 0) return std::nullopt;
  return FileText(result_.record.texts[static_cast<std::size_t>(text)]);
}

// Takes an index into files_ that must be valid; text() is the variant for a path that may be
// unknown.
std::optional<FileText> Program::text_of(int file) const {
  const int text = files_[static_cast<std::size_t>(file)].record_file;
  if (text < 0) return std::nullopt;
  return FileText(result_.record.texts[static_cast<std::size_t>(text)]);
}

const face::Tokens& Program::tokens(int file) const {
  const File& f = files_[static_cast<std::size_t>(file)];
  // Filled from a const method on first use. A file without an opened text gets an empty set of
  // lines, which is why token_at() and code_of() check the line against lines.size().
  if (!f.tokens) f.tokens = f.record_file >= 0 ? face::tokens(result_.record, f.record_file) : face::Tokens{};
  return *f.tokens;
}

// Finds a token only by its exact first column; a position in the middle of one gives null. The
// pointer leads into the cached tokens of the file.
const face::Token* Program::token_at(int file, int line, int begin) const {
  const face::Tokens& all = tokens(file);
  if (line < 0 || line >= static_cast<int>(all.lines.size())) return nullptr;
  const face::LineTokens& here = all.lines[static_cast<std::size_t>(line)];
  for (int k = here.first; k < here.first + here.count; ++k)
    if (all.tokens[static_cast<std::size_t>(k)].column - 1 == begin) return &all.tokens[static_cast<std::size_t>(k)];
  return nullptr;
}

// The stretch from the first byte that is not blank to the end of the last token that is not a
// comment. For "  MOV A,#1" followed by a comment that is 2 to 10. A line with no such token gives
// the whole line, from 0 to its length.
Stretch Program::code_of(int file, int line) const {
  const std::string_view text = line_text(file, line);
  const int n = static_cast<int>(text.size());
  int begin = 0;
  while (begin < n && is_blank(text[static_cast<std::size_t>(begin)])) ++begin;
  int end = begin;
  const face::Tokens& all = tokens(file);
  if (line >= 0 && line < static_cast<int>(all.lines.size())) {
    const face::LineTokens& here = all.lines[static_cast<std::size_t>(line)];
    for (int k = here.first; k < here.first + here.count; ++k) {
      const face::Token& token = all.tokens[static_cast<std::size_t>(k)];
      // The maximum lets comment tokens stand between code tokens: the code after a comment still
      // extends the stretch.
      if (token.kind != face::TokenKind::comment) end = std::max(end, token.column - 1 + token.length);
    }
  }
  if (end <= begin) return {line, 0, n};
  return {line, begin, end};
}

const std::vector<Name>& Program::names(int file) const {
  const File& f = files_[static_cast<std::size_t>(file)];
  if (!f.names) {
    // The names the assembler's scanner reads in the file.
    f.names.emplace();
    // A file without text keeps an empty list, which is cached like any other.
    if (f.record_file >= 0) {
      for (const face::Token& token : tokens(file).tokens) {
        if (token.kind != face::TokenKind::name) continue;
        const int line = token.line - 1;
        const int begin = token.column - 1;
        const std::string_view text = line_text(file, line).substr(static_cast<std::size_t>(begin),
                                                                    static_cast<std::size_t>(token.length));
        // Reserved words stay in the list with a flag, because hover and completions need them;
        // searches for labels skip them by that flag.
        f.names->push_back({{line, begin, begin + token.length}, face::find_word(text) != nullptr});
      }
    }
  }
  return *f.names;
}

std::string_view Program::line_text(int file, int line) const {
  // The view outlives the FileText made here, so it relies on FileText::line() pointing into the
  // record's own text. A file without text gives an empty view.
  const auto text = text_of(file);
  return text ? text->line(line) : std::string_view();
}

// The stretch must come from this same file: substr() throws when its start lies behind the end of
// the line.
std::string_view Program::word(int file, const Stretch& at) const {
  return line_text(file, at.line)
      .substr(static_cast<std::size_t>(at.begin), static_cast<std::size_t>(at.end - at.begin));
}

// Takes the record's file index and the record's line, counted from 1, unlike most methods here,
// which take an index into files_ and count from 0.
std::string Program::where(int record_file, int line) const {
  return result_.record.files[static_cast<std::size_t>(record_file)].name + ", line " + std::to_string(line);
}

// A finding's stretch starts at its column, as tarnel-lint places it: the
// word (or string) that starts there; for an error at the line's start or
// past its code, up to the end of the code (or of the line).
std::vector<Note> Program::notes() const {
  std::vector<Note> notes;
  for (const check::Finding& finding : findings_) {
    const int file = finding.file >= 0 ? file_of_record(finding.file) : 0;
    const File& f = files_[static_cast<std::size_t>(file)];
    const auto text_of_file = text_of(file);
    const int last = text_of_file ? text_of_file->line_count() - 1 : 0;
    const int line = std::clamp(finding.line - 1, 0, last);
    const std::string_view text = line_text(file, line);
    const int n = static_cast<int>(text.size());
    const int begin = std::clamp(finding.column - 1, 0, n);
    Stretch at{line, begin, begin};
    const Stretch code = code_of(file, line);
    // Tested before the word case, so an error in column 1 covers all the code of the line and not
    // just its first word. An error behind the code, where begin is at least code.end, runs to the
    // end of the line.
    if (finding.severity == check::Severity::error && (begin == 0 || begin >= code.end)) {
      at.end = std::max(begin, begin < code.end ? code.end : n);
    } else if (begin < n && is_word_char(text[static_cast<std::size_t>(begin)])) {
      while (at.end < n && is_word_char(text[static_cast<std::size_t>(at.end)])) ++at.end;
    } else if (const face::Token* token = token_at(file, line, begin);
               token && token->kind == face::TokenKind::string) {
      at.end = begin + token->length;  // the string, its quotes where they are on the line
    } else if (begin < n) {
      // Some other character, such as punctuation, is marked by itself. When begin is at the
      // line's end none of the cases may apply, and the stretch stays empty.
      at.end = begin + 1;
    }
    // The last field is the finding's index, taken from its address. This works because the loop
    // variable is a reference into findings_; a copy would break it.
    notes.push_back({{f.path, at},
                     finding.severity == check::Severity::error ? Severity::error : Severity::warning,
                     finding.message,
                     static_cast<int>(&finding - findings_.data())});
  }
  return notes;
}

// ---------------------------------------------------------------------------
// Names and what they stand for.

int Program::equ_named(std::string_view name) const {
  // The comparison is exact, letter case included. When a name is defined more than once, the
  // first one in the record answers.
  const auto& equs = result_.record.equs;
  for (std::size_t i = 0; i < equs.size(); ++i)
    if (equs[i].name == name) return static_cast<int>(i);
  return -1;
}

// The first label of that name stands for the others, whatever its kind. target_at() and
// label_counts() depend on this same choice to treat repeated labels as one.
int Program::label_named(std::string_view name) const {
  const auto& labels = result_.record.labels;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i].name == name) return static_cast<int>(i);
  return -1;
}

// Files are compared after file_of_record(), so a definition read again through a second include
// matches too, and the label of the first recorded reading is returned.
int Program::label_defined_at(std::string_view name, int file, int line) const {
  const auto& labels = result_.record.labels;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i].name == name && file_of_record(labels[i].file) == file && labels[i].line - 1 == line)
      return static_cast<int>(i);
  return -1;
}

// The first call sorts the statements of the whole program by file and line. Indexes under one key
// keep the record's order, so front() is the earliest recorded statement of that line. A file
// included twice puts both readings under the same key.
const std::vector<int>& Program::statements_at(int file, int line) const {
  if (!statements_) {
    statements_.emplace();
    const auto& statements = result_.record.statements;
    for (std::size_t i = 0; i < statements.size(); ++i)
      (*statements_)[{file_of_record(statements[i].file), statements[i].line - 1}].push_back(static_cast<int>(i));
  }
  // The result is a reference, so a line without statements needs an empty list that outlives the
  // call.
  static const std::vector<int> none;
  auto it = statements_->find({file, line});
  return it == statements_->end() ? none : it->second;
}

// The address of the statement on a line: code_loc while it is assembled.
// A line without one takes the address of a label defined there, else the
// end of the statement above it in the same file.
std::uint16_t Program::code_loc_at(int file, int line) const {
  if (const auto& here = statements_at(file, line); !here.empty())
    return result_.record.statements[static_cast<std::size_t>(here.front())].address;
  // Labels of kind ds are left out because their value is an internal RAM address and not a place
  // in the code.
  for (const face::Label& label : result_.record.labels)
    if (label.kind != face::LabelKind::ds && file_of_record(label.file) == file && label.line - 1 == line)
      return label.value;
  for (int above = line - 1; above >= 0; --above)
    if (const auto& there = statements_at(file, above); !there.empty()) {
      const face::Statement& s = result_.record.statements[static_cast<std::size_t>(there.back())];
      // A statement at 0010h of 2 bytes gives 0012h. The cast keeps 16 bits, so one byte at FFFFh
      // leads on to 0000h.
      return static_cast<std::uint16_t>(s.address + s.size);
    }
  // Nothing is assembled on this line or above it in the file.
  return 0;
}

// The definition that a local reference reaches, as the assembler took
// it; of a file included more than once, its first reading.
int Program::local_reached(int file, const Stretch& at) const {
  // The map covers the whole program and is built by the first call, whatever arguments that call
  // has. label_counts() uses this: it calls once with a place that cannot exist, then reads
  // locals_ directly.
  if (!locals_) {
    locals_.emplace();
    const face::Record& record = result_.record;
    std::vector<face::Tokens> tokens;
    // Scanned per record file rather than taken from tokens(), because the uses refer to record
    // files and the cache has one entry per path. The position in the vector must equal the
    // record's file index.
    for (int f = 0; f < static_cast<int>(record.texts.size()); ++f) tokens.push_back(face::tokens(record, f));
    for (const face::Use& use : face::uses(record, tokens))
      if (use.kind == face::UseKind::local)
        locals_->emplace(std::tuple(file_of_record(use.file), use.line - 1, use.column - 1), use.definition);
  }
  const auto it = locals_->find(std::tuple(file, at.line, at.begin));
  // A negative result means that no definition is known, either because there is no local
  // reference at this place or because the use itself has none.
  return it == locals_->end() ? -1 : it->second;
}

// The order of the tests is the rule here: EQU names, then names the scanner reads, then an
// include on the line. A column outside the line gives the default target. The kind alone does not
// promise a definition, so callers also look at the index.
Program::Target Program::target_at(int file, int line, int column) const {
  Target target;
  const std::string& path = files_[static_cast<std::size_t>(file)].path;
  const std::string_view text = line_text(file, line);
  if (column < 0 || column > static_cast<int>(text.size())) return target;

  // An EQU name is replaced wherever it stands, before the scanner sees it.
  Stretch at = equ_word_at(text, column);
  // equ_word_at() sees only one line and reports it as 0, so the real line must be set before
  // word() uses the stretch.
  at.line = line;
  if (at.begin < at.end) {
    const std::string_view w = word(file, at);
    if (const int equ = equ_named(w); equ >= 0) return {Target::Kind::equ, {path, at}, std::string(w), equ};
  }

  const std::vector<Name>& all = names(file);
  for (auto it = names_from(all, line); it != all.end(); ++it) {
    const Name& name = *it;
    // Names are in order, so nothing behind this one can hold the column.
    if (name.at.line > line || name.at.begin > column) break;
    if (!contains(name.at, line, column)) continue;
    const std::string w(word(file, name.at));
    target.place = {path, name.at};
    target.word = w;
    // Reserved words are settled before labels are looked up, so a label lookup is not tried for
    // them.
    if (name.reserved) {
      target.kind = Target::Kind::reserved;
      target.reserved = face::find_word(w);
      return target;
    }
    // A name on a line that defines it is the definition itself. This is tested before the '_'
    // case below, which would otherwise look for it among the local references.
    if (const int defined = label_defined_at(w, file, line); defined >= 0) {
      target.kind = w[0] == '_' ? Target::Kind::local : Target::Kind::label;
      target.index = defined;
      target.defines = true;
      // If the label is defined more than once, the index moves to the first definition, so that
      // asking from either place gives the same target. A match is certain, as the definition just
      // found has this name.
      if (target.kind == Target::Kind::label) target.index = label_named(w);
      return target;
    }
    if (w[0] == '_') {
      target.kind = Target::Kind::local;
      // The index may be -1 here with the kind still local; plain_hover() then explains the miss,
      // and definition() returns nothing.
      target.index = local_reached(file, name.at);
      return target;
    }
    if (const int label = label_named(w); label >= 0) {
      target.kind = Target::Kind::label;
      target.index = label;
    }
    return target;
  }

  // Reached when no scanned name holds the column, for instance inside the quoted path. The place
  // is all the code of the line, not only the path.
  const auto& includes = result_.record.includes;
  for (std::size_t i = 0; i < includes.size(); ++i)
    if (file_of_record(includes[i].file) == file && includes[i].line - 1 == line) {
      const Stretch whole = code_of(file, line);
      return {Target::Kind::include, {path, whole}, includes[i].target, static_cast<int>(i)};
    }
  return target;
}

// Where a label's name stands on the line that defines it (or, for a
// statement that spans lines, on one of the lines above).
Place Program::label_place(int index) const {
  const face::Label& label = result_.record.labels[static_cast<std::size_t>(index)];
  const int file = file_of_record(label.file);
  const std::string& path = files_[static_cast<std::size_t>(file)].path;
  const int line = label.line - 1;
  const std::vector<Name>& all = names(file);
  // Tries the recorded line and up to 19 lines above it, nearest first: for index 30 that is 30
  // down to 11.
  for (int above = line; above >= 0 && above > line - 20; --above)
    for (auto it = names_from(all, above); it != all.end() && it->at.line == above; ++it) {
      if (word(file, it->at) != label.name) continue;
      const std::string_view text = line_text(file, above);
      std::size_t after = static_cast<std::size_t>(it->at.end);
      while (after < text.size() && is_blank(text[after])) ++after;
      // A name counts as the definition only when a colon follows, with or without blanks between.
      // This keeps a use of the label on the same line from being taken for it.
      if (after < text.size() && text[after] == ':') return {path, it->at};
    }
  // The empty stretch says that the name was not found in the text. label_counts() tests for it
  // before it takes the definition off its count.
  return {path, {line, 0, 0}};
}

// When the line does not begin with the name, the stretch is empty at column 0, so definition()
// still leads to the right line.
Place Program::equ_place(int index) const {
  const face::Equ& equ = result_.record.equs[static_cast<std::size_t>(index)];
  const int file = file_of_record(equ.file);
  const int line = equ.line - 1;
  // The name the run recorded starts its definition line.
  const int name_end = line_text(file, line).starts_with(equ.name) ? static_cast<int>(equ.name.size()) : 0;
  return {files_[static_cast<std::size_t>(file)].path, {line, 0, name_end}};
}

// ---------------------------------------------------------------------------
// Hover.

namespace {

// The bytes 74 01 at 0010h become "0010: 74 01". From 17 bytes on, the first 16 are shown,
// followed by the total count.
std::string code_bytes(std::uint16_t address, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kShown = 16;
  std::string text = hex(address, 4) + ":";
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    text += ' ';
    text += hex(bytes[i], 2);
  }
  if (bytes.size() > kShown) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

std::string plural(int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// The register and bit number of a bit address in the SFR space.
std::string bit_of(int address) {
  // Bit addresses below 80h lie in the RAM bytes from 20h on, eight to a byte. For 0Fh the byte is
  // 20h + 1 and the bit is 7, so the text is "21h.7".
  if (address < 0x80) return hex(0x20 + address / 8, 2) + "h." + std::to_string(address % 8);
  // From 80h on, the upper five bits are the register's address and the lower three its bit: D7h
  // is bit 7 of the register at D0h. If no reserved SFR word has that value, the address itself is
  // printed.
  for (const face::Word& word : face::reserved_words())
    if (word.kind == face::WordKind::sfr && word.value == (address & 0xF8)) {
      std::string name(word.text);
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      return name + "." + std::to_string(address & 7);
    }
  return hex(address & 0xF8, 2) + "h." + std::to_string(address & 7);
}

// Why a local reference reaches no definition from `code_loc`.
std::string local_miss(const std::string& reference, std::uint16_t code_loc) {
  // A reference such as "_1f" splits into the stem "_1" and the direction 'f'. Any length other
  // than 3 gives direction 0, which leads to the last message about the form.
  const char direction = reference.size() == 3 ? reference[2] : 0;
  const std::string stem = reference.substr(0, 2);
  if (direction == 'f' || direction == 'F') return reference + ": no " + stem + " follows " + hex(code_loc, 4) + "h";
  if (direction == 'b' || direction == 'B')
    return reference + ": no " + stem + " at or before " + hex(code_loc, 4) + "h";
  return reference + ": a local reference is '_', one character, then f or b";
}

}  // namespace

std::optional<Hover> Program::statement_hover(int file, int line) const {
  const auto& at = statements_at(file, line);
  if (at.empty()) return std::nullopt;
  const Stretch whole = code_of(file, line);
  Hover hover{{files_[static_cast<std::size_t>(file)].path, whole}, {}};
  bool instruction = false;
  const std::vector<Name>& all = names(file);
  // Only the first reserved name on the line decides. A label in front is not reserved and is
  // skipped, and the loop stops at the first reserved word even if it is no mnemonic.
  for (auto it = names_from(all, line); it != all.end() && it->at.line == line; ++it) {
    const Name& name = *it;
    if (!name.reserved) continue;
    const face::Word* w = face::find_word(word(file, name.at));
    instruction = w && w->kind == face::WordKind::mnemonic;
    break;
  }
  const face::Statement* shown = nullptr;
  // Several statements can share a line when its file is read more than once. At most four are
  // written out, and the closing note gives the full number.
  for (std::size_t i = 0; i < at.size() && i < 4; ++i) {
    const face::Statement& s = result_.record.statements[static_cast<std::size_t>(at[i])];
    // An empty list of bytes is normal for a statement of size 0. With a size above 0 it means
    // that the bytes were not produced, so the size is given in words.
    if (!result_.record.bytes(s).empty() || s.size == 0)
      hover.lines.push_back(code_bytes(s.address, result_.record.bytes(s)));
    else
      hover.lines.push_back(hex(s.address, 4) + ": " + plural(s.size, "byte") + ", not encoded (pass 2 did not run)");
    if (!shown) shown = &s;
  }
  if (at.size() > 4) hover.lines.push_back("(the file is included " + std::to_string(at.size()) + " times)");
  if (instruction && shown && !result_.record.bytes(*shown).empty()) {
    // The opcode is the first byte of the first statement shown. The lengths must agree as well,
    // so data or a longer run of bytes that merely begins with an opcode of another length is not
    // described as that instruction.
    if (const auto row = isa::by_opcode(result_.record.bytes(*shown).front()); row && row->bytes == shown->size) {
      std::string form(row->mnemonic);
      if (!row->operands.empty()) form += " " + std::string(row->operands);
      hover.lines.push_back(form + ": " + plural(row->bytes, "byte") + ", " + plural(row->cycles, "cycle"));
      hover.lines.push_back(std::string(row->does));
    }
  }
  return hover;
}

std::optional<Hover> Program::hover(const std::string& path, int line, int column) const {
  // The plain answer is passed on even when it is empty, so with_values() decides the final result
  // in both cases.
  return with_values(*this, path, line, column, plain_hover(path, line, column));
}

// Answers about the word at the position come first. Where a case has nothing to say it leaves the
// switch, and the statement on the line is described instead; mnemonics and registers go this way.
std::optional<Hover> Program::plain_hover(const std::string& path, int line, int column) const {
  const int file = file_index(path);
  if (file < 0) return std::nullopt;
  const Target target = target_at(file, line, column);
  const auto& record = result_.record;
  switch (target.kind) {
    case Target::Kind::equ: {
      const face::Equ& equ = record.equs[static_cast<std::size_t>(target.index)];
      return Hover{target.place, {"EQU " + equ.name + " = " + equ.text, "defined in " + where(equ.file, equ.line)}};
    }
    case Target::Kind::label:
    case Target::Kind::local: {
      if (target.index < 0) {
        if (target.kind == Target::Kind::label) break;
        // The location of the line is part of the message, since whether a local label is in reach
        // depends on the address and not on the order of the lines.
        return Hover{target.place, {local_miss(target.word, code_loc_at(file, line))}};
      }
      const face::Label& label = record.labels[static_cast<std::size_t>(target.index)];
      std::string first = label.kind == face::LabelKind::local
                              ? "local label " + label.name + " = " + hex(label.value, 4) + "h"
                          : label.kind == face::LabelKind::ds
                              ? "label " + label.name + " = " + hex(label.value, 2) + "h, an internal RAM address"
                              : "label " + label.name + " = " + hex(label.value, 4) + "h, a code address";
      // On a reference the written form differs from the label's name, so both are shown, as in
      // "_1f: local label _1 = 0010h".
      if (!target.defines && label.kind == face::LabelKind::local) first = target.word + ": " + first;
      return Hover{
          target.place,
          {first, "defined in " + where(label.file, label.line), plural(reference_count(target.index), "reference")}};
    }
    case Target::Kind::reserved:
      if (target.reserved && target.reserved->kind == face::WordKind::sfr)
        return Hover{target.place,
                     {"SFR " + target.word + " at direct address " + hex(target.reserved->value, 2) + "h"}};
      if (target.reserved && target.reserved->kind == face::WordKind::bit)
        return Hover{target.place,
                     {"bit " + target.word + " at bit address " + hex(target.reserved->value, 2) + "h (" +
                      bit_of(target.reserved->value) + ")"}};
      break;
    case Target::Kind::include: {
      const face::Include& include = record.includes[static_cast<std::size_t>(target.index)];
      if (include.target_file < 0) return Hover{target.place, {"includes " + include.target + ": it cannot be opened"}};
      return Hover{target.place, {"includes " + record.files[static_cast<std::size_t>(include.target_file)].path}};
    }
    case Target::Kind::none:
      break;
  }
  return statement_hover(file, line);
}

// ---------------------------------------------------------------------------
// Definitions, references and renames.

std::vector<Place> Program::definition(const std::string& path, int line, int column) const {
  const int file = file_index(path);
  if (file < 0) return {};
  const Target target = target_at(file, line, column);
  switch (target.kind) {
    case Target::Kind::equ:
      return {equ_place(target.index)};
    case Target::Kind::label:
    case Target::Kind::local:
      if (target.index >= 0) return {label_place(target.index)};
      return {};
    case Target::Kind::include: {
      const int opened = result_.record.includes[static_cast<std::size_t>(target.index)].target_file;
      if (opened < 0) return {};
      // target_file is an index into the record's files and must go through file_of_record()
      // before it can index files_. The place is the start of the included file.
      return {Place{files_[static_cast<std::size_t>(file_of_record(opened))].path, {0, 0, 0}}};
    }
    default:
      return {};
  }
}

// Every place where the target's name stands for it: for an EQU name every
// word equal to it (comments and strings included, as substitution does);
// for a label every name equal to it; for a local label every reference
// that reaches it, and its definition.
std::vector<Place> Program::occurrences(const Target& target) const {
  std::vector<Place> found;
  for (std::size_t f = 0; f < files_.size(); ++f) {
    const int file = static_cast<int>(f);
    if (files_[f].record_file < 0) continue;
    if (target.kind == Target::Kind::equ) {
      // Needs only the target's word. The label kinds below use only the index, which lets
      // reference_count() pass a target without a word.
      for (const Stretch& at : find_equ_words(*text_of(static_cast<int>(f)), target.word)) found.push_back({files_[f].path, at});
      continue;
    }
    // The index must be a valid label here; references() and rename() turn away targets without
    // one before they call.
    const face::Label& label = result_.record.labels[static_cast<std::size_t>(target.index)];
    for (const Name& name : names(file)) {
      if (name.reserved) continue;
      const std::string_view w = word(file, name.at);
      bool hit = false;
      if (target.kind == Target::Kind::label) {
        hit = w == label.name;
      } else if (w == label.name) {
        // Many local labels can share a name such as "_1", so the text alone proves nothing: the
        // definition on this very line must be the target's.
        hit = label_defined_at(w, file, name.at.line) == target.index;
      } else if (w.size() == 3 && w.substr(0, 2) == label.name) {
        const int reached = local_reached(file, name.at);
        // Compared by address and not by index, so two definitions with the same stem at one
        // address share their references.
        hit = reached >= 0 && result_.record.labels[static_cast<std::size_t>(reached)].value == label.value;
      }
      if (hit) found.push_back({files_[f].path, name.at});
    }
  }
  return found;
}

std::vector<Place> Program::references(const std::string& path, int line, int column, bool with_definition) const {
  const int file = file_index(path);
  if (file < 0) return {};
  const Target target = target_at(file, line, column);
  // An index below 0 is tested first, because occurrences() would use it to read the label list.
  if (target.index < 0 ||
      (target.kind != Target::Kind::equ && target.kind != Target::Kind::label && target.kind != Target::Kind::local))
    return {};
  std::vector<Place> found = occurrences(target);
  if (!with_definition) {
    const Place defined = target.kind == Target::Kind::equ ? equ_place(target.index) : label_place(target.index);
    // Removes the entry equal to the definition's place. If that place is an empty stretch, it
    // equals none of the words found and the list stays as it is.
    std::erase(found, defined);
  }
  return found;
}

// Changes nothing: it returns the word's place when a rename can start there, or the reason why
// not. rename() calls it first and goes on only with a place, so the new name is not yet
// considered.
std::variant<Place, Refusal> Program::prepare_rename(const std::string& path, int line, int column) const {
  const int file = file_index(path);
  if (file < 0) return Refusal{"the file is not part of the program"};
  const Target target = target_at(file, line, column);
  switch (target.kind) {
    case Target::Kind::equ:
      return target.place;
    case Target::Kind::label:
      if (target.index >= 0) return target.place;
      return Refusal{target.word + " is not defined in the program"};
    case Target::Kind::local:
      return Refusal{"local labels are found by address, not by name: rename " + target.word + " by hand"};
    case Target::Kind::reserved:
      return Refusal{target.word + " is a reserved word of the assembler"};
    default:
      return Refusal{"there is no label or EQU name here"};
  }
}

namespace {

// A leading '_' is refused because target_at() reads such names as local labels. The letters are
// tested as ASCII ranges, which does not depend on the locale.
bool is_label_name(std::string_view name) {
  if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
  return std::all_of(name.begin(), name.end(), is_word_char);
}

const char* word_kind(face::WordKind kind) {
  // Without a default case, a compiler that warns about switches can point out a kind added later;
  // the return below covers a value outside the list.
  switch (kind) {
    case face::WordKind::mnemonic:
      return "a mnemonic";
    case face::WordKind::reg:
      return "a register";
    case face::WordKind::sfr:
      return "a special function register";
    case face::WordKind::bit:
      return "a bit name";
    case face::WordKind::keyword:
      return "a keyword";
    case face::WordKind::op:
      return "an operator";
  }
  return "reserved";
}

}  // namespace

// Why `new_name` cannot replace the target's name, if it cannot.
std::optional<Refusal> Program::refuse_name(const Target& target, std::string_view new_name) const {
  const std::string name(new_name);
  // Must come first: the old name is already a label or an EQU name, so the tests below would
  // refuse to keep it.
  if (name == target.word) return std::nullopt;
  if (!is_label_name(name))
    return Refusal{"\"" + name + "\" is not a name: a name is a letter, then letters, digits or '_'"};
  // A name of 79 characters passes and one of 80 is refused.
  if (name.size() > 79) return Refusal{"a name has at most 79 characters"};
  if (const face::Word* w = face::find_word(name))
    return Refusal{name + " is a reserved word (" + word_kind(w->kind) + ")"};
  if (const int equ = equ_named(name); equ >= 0) {
    const face::Equ& e = result_.record.equs[static_cast<std::size_t>(equ)];
    return Refusal{name + " is already an EQU name, defined in " + where(e.file, e.line)};
  }
  if (const int label = label_named(name); label >= 0) {
    const face::Label& l = result_.record.labels[static_cast<std::size_t>(label)];
    return Refusal{name + " is already a label, defined in " + where(l.file, l.line)};
  }
  // A word that stands anywhere would be caught by an EQU name; a name in
  // code by a label.
  for (std::size_t f = 0; f < files_.size(); ++f) {
    // Also protects the dereference below, as text_of() gives nothing for a file without an opened
    // text.
    if (files_[f].record_file < 0) continue;
    std::optional<int> line;
    if (target.kind == Target::Kind::equ) {
      // For an EQU name the raw words are searched, so a match in a comment or a string is enough
      // to refuse. For a label only scanned names count, and the same word in a comment does no
      // harm.
      if (const auto at = find_equ_words(*text_of(static_cast<int>(f)), name); !at.empty()) line = at.front().line;
    } else {
      for (const Name& n : names(static_cast<int>(f)))
        if (word(static_cast<int>(f), n.at) == name) {
          line = n.at.line;
          break;
        }
    }
    if (line) return Refusal{name + " is already used in " + files_[f].name + ", line " + std::to_string(*line + 1)};
  }
  return std::nullopt;
}

std::variant<std::vector<Edit>, Refusal> Program::rename(const std::string& path, int line, int column,
                                                         std::string_view new_name) const {
  auto prepared = prepare_rename(path, line, column);
  if (auto* refusal = std::get_if<Refusal>(&prepared)) return *refusal;
  // The path is known to be in the program here, because prepare_rename() refuses an unknown one;
  // target_at() needs a valid index.
  const Target target = target_at(file_index(path), line, column);
  if (auto refusal = refuse_name(target, new_name)) return *refusal;
  std::vector<Edit> edits;
  // The edits reach every file of the program where the name occurs, not just the one asked from,
  // and include the definition. Renaming to the same name gives edits that leave the text as it
  // was.
  for (Place& place : occurrences(target)) edits.push_back({std::move(place), std::string(new_name)});
  return edits;
}

// ---------------------------------------------------------------------------
// The reading of a file, for the explanations built beside the program.

const face::Tokens& Program::tokens_of(const std::string& path) const {
  // An unknown path gets a shared empty set, so the returned reference stays valid.
  static const face::Tokens none;
  const int file = file_index(path);
  return file < 0 ? none : tokens(file);
}

// An unknown path gives 0, which is also an ordinary address; a caller that must tell them apart
// has to check the path first.
std::uint16_t Program::location_at(const std::string& path, int line) const {
  const int file = file_index(path);
  return file < 0 ? 0 : code_loc_at(file, line);
}

// The numbers are indexes into the record's statements, in the record's order.
const std::vector<int>& Program::statements_on(const std::string& path, int line) const {
  static const std::vector<int> none;
  const int file = file_index(path);
  return file < 0 ? none : statements_at(file, line);
}

// ---------------------------------------------------------------------------
// Symbols and completion.

std::vector<Symbol> Program::symbols(const std::string& path) const {
  const int file = file_index(path);
  std::vector<Symbol> symbols;
  if (file < 0) return symbols;
  auto whole_line = [&](int line) { return Stretch{line, 0, static_cast<int>(line_text(file, line).size())}; };
  auto seen = [&](const std::string& name, int line) {
    return std::any_of(symbols.begin(), symbols.end(),
                       [&](const Symbol& s) { return s.name == name && s.line.line == line; });
  };
  const auto& record = result_.record;
  for (std::size_t i = 0; i < record.equs.size(); ++i) {
    const face::Equ& equ = record.equs[i];
    // A second reading of the file records the same EQU with the same name and line, and it is
    // passed over. The same name defined on another line is listed again.
    if (file_of_record(equ.file) != file || seen(equ.name, equ.line - 1)) continue;
    const Place place = equ_place(static_cast<int>(i));
    symbols.push_back({equ.name, SymbolKind::equ, equ.text, whole_line(equ.line - 1), place.at});
  }
  for (std::size_t i = 0; i < record.labels.size(); ++i) {
    const face::Label& label = record.labels[i];
    if (file_of_record(label.file) != file || seen(label.name, label.line - 1)) continue;
    const Place place = label_place(static_cast<int>(i));
    const SymbolKind kind = label.kind == face::LabelKind::local ? SymbolKind::local_label
                            : label.kind == face::LabelKind::ds  ? SymbolKind::data_label
                                                                 : SymbolKind::code_label;
    const std::string value = kind == SymbolKind::data_label ? hex(label.value, 2) + "h" : hex(label.value, 4) + "h";
    // Taken from the place of the name, so the symbol's line contains it even when the statement
    // ends further down.
    Stretch line = whole_line(place.at.line);
    symbols.push_back({label.name, kind, value, line, place.at});
  }
  std::sort(symbols.begin(), symbols.end(), [](const Symbol& a, const Symbol& b) {
    // Source order: by line, then by the column of the name, which mixes EQU names and labels as
    // they stand in the file.
    return a.line.line != b.line.line ? a.line.line < b.line.line : a.name_at.begin < b.name_at.begin;
  });
  return symbols;
}

// Returns the full list and does not filter it by what is typed; the position serves only to
// choose upper or lower case for the reserved words. A path outside the program gives them as the
// table spells them.
std::vector<Completion> Program::completions(const std::string& path, int line, int column) const {
  bool upper = false;
  const int file = file_index(path);
  if (file >= 0) {
    const std::string_view text = line_text(file, line);
    // The column is clamped because equ_word_at() finds no word for one outside the line.
    const Stretch typed = equ_word_at(text, std::clamp(column, 0, static_cast<int>(text.size())));
    if (typed.begin < typed.end) {
      upper = text[static_cast<std::size_t>(typed.begin)] >= 'A' && text[static_cast<std::size_t>(typed.begin)] <= 'Z';
    } else {
      // Nothing typed yet: the case most of the file's reserved words are in.
      int uppers = 0, lowers = 0;
      for (const Name& name : names(file))
        if (name.reserved) ++(word(file, name.at)[0] >= 'a' ? lowers : uppers);
      // With equal counts, or no reserved word in the file, upper stays false.
      upper = uppers > lowers;
    }
  }
  std::vector<Completion> items;
  for (const face::Word& w : face::reserved_words()) {
    if (w.kind == face::WordKind::op) continue;
    std::string text(w.text);
    if (upper)
      for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    switch (w.kind) {
      case face::WordKind::mnemonic:
        items.push_back({text, CompletionKind::mnemonic, "instruction"});
        break;
      case face::WordKind::reg:
        items.push_back({text, CompletionKind::reg, "register"});
        break;
      case face::WordKind::sfr:
        items.push_back({text, CompletionKind::sfr, "SFR " + hex(w.value, 2) + "h"});
        break;
      case face::WordKind::bit:
        items.push_back({text, CompletionKind::bit, "bit " + hex(w.value, 2) + "h (" + bit_of(w.value) + ")"});
        break;
      default:
        items.push_back({text, CompletionKind::keyword, "keyword"});
        break;
    }
  }
  const auto& record = result_.record;
  // Shared by both loops below. EQU names go in first, so a label with the same text is left out,
  // in line with target_at(), where the EQU name wins. The views point into the record's names,
  // which outlive the set.
  std::unordered_set<std::string_view> listed;
  for (const face::Equ& equ : record.equs)
    if (is_label_name(equ.name) && listed.insert(equ.name).second)
      items.push_back({equ.name, CompletionKind::equ, "EQU " + equ.text});
  // Local labels are not offered: a reference to one is written with a direction letter and not by
  // the bare name.
  for (const face::Label& label : record.labels)
    if (label.kind != face::LabelKind::local && listed.insert(label.name).second)
      items.push_back({label.name, CompletionKind::label,
                       label.kind == face::LabelKind::ds ? hex(label.value, 2) + "h" : hex(label.value, 4) + "h"});
  return items;
}

}  // namespace tarnel::lsp
