// The analysis of one program: the record of its run and the raw texts of
// its files, answering an editor's questions in plain data: paths, lines
// counted from 0, byte columns of the raw text, texts. It knows nothing of
// the protocol; the server turns its answers into messages.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "check/check.h"
#include "driver/face.h"

namespace tarnel::lsp {

/// A file's raw text as the run read it (face::Text), its lines counted
/// from 0 as the editor counts them.
class FileText {
 public:
  explicit FileText(const face::Text& text) : text_(&text) {}
  /// At least 1: a text that ends with a newline has an empty line after it.
  int line_count() const {
    const std::string& bytes = text_->bytes;
    return static_cast<int>(text_->lines.size()) + (bytes.empty() || bytes.back() == '\n' ? 1 : 0);
  }
  /// Line `n` without its line end; empty for a line past the end.
  std::string_view line(int n) const { return text_->line(n + 1); }
  /// The whole text.
  std::string_view bytes() const { return text_->bytes; }

 private:
  const face::Text* text_;
};

/// A stretch [begin, end) of bytes of one line.
struct Stretch {
  int line;
  int begin;
  int end;
  bool operator==(const Stretch&) const = default;
};

/// A name the assembler's scanner reads.
struct Name {
  Stretch at;
  bool reserved;  // a reserved word of the assembler (any letter case)
};

/// A stretch of one file.
struct Place {
  std::string path;
  Stretch at;
  bool operator==(const Place&) const = default;
};

enum class Severity { error, warning };

/// A message on a stretch of a line: the assembler's errors, the checker's
/// warnings.
struct Note {
  Place place;
  Severity severity;
  std::string message;
  int finding = -1;  // the index of the checker's finding it shows (Program::findings)
};

/// What the word or line at a position is, in a few lines of text.
struct Hover {
  Place place;  // the word or line explained
  std::vector<std::string> lines;
};

enum class SymbolKind { code_label, data_label, local_label, equ };

struct Symbol {
  std::string name;
  SymbolKind kind;
  std::string detail;  // the value, or the EQU text
  Stretch line;        // the whole line that defines it
  Stretch name_at;     // the name on that line
};

enum class CompletionKind { mnemonic, reg, sfr, bit, keyword, label, equ, file };

struct Completion {
  std::string text;
  CompletionKind kind;
  std::string detail;
  /// The stretch the text replaces, when it is not the word at the cursor
  /// (an operand that starts with '#' or '@', a name inside quotes).
  std::optional<Stretch> replaces = std::nullopt;
};

struct Edit {
  Place place;
  std::string text;
};

/// A label's name where it is defined, and how many places name it.
struct LabelCount {
  Place name;
  int references;
};

/// A request that cannot be carried out, and why, in a sentence.
struct Refusal {
  std::string why;
};

class Program {
 public:
  /// `main`: the path of the main file; `result`: the run, whose record
  /// holds the raw text of each file it read; `findings`: the checker's
  /// findings on the run; `tokens`: the tokens the checker read, by the
  /// record's file index (face::tokens of each, none for a file it did not
  /// read), kept so that no file is read for its tokens twice.
  Program(std::string main, face::Result result, std::vector<check::Finding> findings,
          std::vector<std::optional<face::Tokens>> tokens = {});

  const face::Result& result() const { return result_; }
  /// The files of the run, each path once, the main file first.
  const std::vector<std::string>& paths() const { return paths_; }
  bool has_file(const std::string& path) const { return file_index(path) >= 0; }
  /// The raw text the run read from `path`, or null.
  std::optional<FileText> text(const std::string& path) const;

  /// The assembler's errors and the checker's warnings, by file, line and
  /// column; each on the word it names, or the code of its line.
  std::vector<Note> notes() const;
  /// The checker's findings that the notes show.
  const std::vector<check::Finding>& findings() const { return findings_; }
  /// The path of a file of the record (face::Record::files).
  const std::string& path_of_record(int record_file) const {
    return files_[static_cast<std::size_t>(file_of_record(record_file))].path;
  }
  /// The tokens of the file at `path`, as the assembler's scanner reads it;
  /// null for a file that is not in the program.
  const face::Tokens* tokens_at(const std::string& path) const {
    const int file = file_index(path);
    return file < 0 ? nullptr : &tokens(file);
  }
  /// How many places name the label `label` (an index of Record::labels),
  /// its definition left out, as references() finds them (lens.cpp).
  int reference_count(int label) const;
  /// Each label that `path` defines (a name's first definition, and every
  /// local label), with that count (lens.cpp).
  std::vector<LabelCount> label_counts(const std::string& path) const;

  std::optional<Hover> hover(const std::string& path, int line, int column) const;
  std::vector<Place> definition(const std::string& path, int line, int column) const;
  std::vector<Place> references(const std::string& path, int line, int column, bool with_definition) const;
  /// The name that a rename at the position would change.
  std::variant<Place, Refusal> prepare_rename(const std::string& path, int line, int column) const;
  std::variant<std::vector<Edit>, Refusal> rename(const std::string& path, int line, int column,
                                                  std::string_view new_name) const;
  /// The labels and EQU names that `path` defines.
  std::vector<Symbol> symbols(const std::string& path) const;
  /// Mnemonics, registers, SFR and bit names, keywords, labels and EQU
  /// names, the reserved words in the letter case of the word being typed.
  std::vector<Completion> completions(const std::string& path, int line, int column) const;

  // For the explanations of tools/lsp (semantic tokens, signature help,
  // completion by context, values): the reading of a file by path.
  /// The assembler's tokens of `path` (empty for a file the run did not read).
  const face::Tokens& tokens_of(const std::string& path) const;
  /// The address of the statement on `line` of `path` (0-based), as a hover shows it.
  std::uint16_t location_at(const std::string& path, int line) const;
  /// The statements of the last pass that end on `line` of `path`, by index in the record.
  const std::vector<int>& statements_on(const std::string& path, int line) const;

 private:
  struct File {
    std::string path;
    std::string name;  // as the assembler names it
    int record_file = -1;  // the record's file whose text it is (its first reading), or -1 for none
    mutable std::optional<face::Tokens> tokens;      // the assembler's reading, when first asked for
    mutable std::optional<std::vector<Name>> names;  // from the tokens
  };

  // What the word at a position stands for.
  struct Target {
    enum class Kind { none, include, equ, label, local, reserved } kind = Kind::none;
    Place place;           // the word (or the include line)
    std::string word;      // its text
    int index = -1;        // include, EQU or label (for a local reference: the definition it reaches, or -1)
    bool defines = false;  // the word is a label's own definition
    const face::Word* reserved = nullptr;
  };

  int file_index(const std::string& path) const;
  int file_of_record(int record_file) const { return record_files_[static_cast<std::size_t>(record_file)]; }
  const face::Tokens& tokens(int file) const;
  const std::vector<Name>& names(int file) const;
  /// The code of a line: from its first non-blank to the end of its last
  /// token but comments; the whole line when it holds no code.
  Stretch code_of(int file, int line) const;
  /// The token that starts at byte `begin` of a line, or null.
  const face::Token* token_at(int file, int line, int begin) const;
  std::optional<FileText> text_of(int file) const;
  std::string_view line_text(int file, int line) const;
  std::string_view word(int file, const Stretch& at) const;

  Target target_at(int file, int line, int column) const;
  int equ_named(std::string_view name) const;
  int label_named(std::string_view name) const;
  int label_defined_at(std::string_view name, int file, int line) const;
  /// The definition that the local reference at `at` reaches, as the
  /// assembler resolved it (face::uses); -1 when it reaches none.
  int local_reached(int file, const Stretch& at) const;
  std::uint16_t code_loc_at(int file, int line) const;
  const std::vector<int>& statements_at(int file, int line) const;

  Place label_place(int label) const;
  Place equ_place(int equ) const;
  std::string where(int record_file, int line) const;

  std::optional<Hover> statement_hover(int file, int line) const;
  std::optional<Hover> plain_hover(const std::string& path, int line, int column) const;
  std::vector<Place> occurrences(const Target& target) const;
  std::optional<Refusal> refuse_name(const Target& target, std::string_view new_name) const;

  face::Result result_;
  std::vector<File> files_;
  std::vector<std::string> paths_;
  std::vector<int> record_files_;  // the index in files_ of each record file
  std::vector<check::Finding> findings_;
  mutable std::optional<std::map<std::pair<int, int>, std::vector<int>>> statements_;  // by (file, line)
  // The local references' definitions, by (file, 0-based line, 0-based column): found when first asked for.
  mutable std::optional<std::map<std::tuple<int, int, int>, int>> locals_;
};


}  // namespace tarnel::lsp
