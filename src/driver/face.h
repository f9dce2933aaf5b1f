// The library's face for tools: one run of the assembler over sources from
// the disk and from memory, its outputs in memory, and a record of what the
// run did, all as plain data (files, lines, texts, addresses, bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

namespace tarnel::face {

/// Where the sources come from. A name (the command line's file name, or
/// the name of an .include) is opened as the command line run in `folder`
/// would open it: a relative name resolves against `folder`. A text held
/// here shadows the file of the same path on disk.
struct Sources {
  std::string folder = ".";
  /// In-memory texts (an editor's unsaved buffers) by path; a relative path
  /// resolves against `folder`. Paths match after resolution and lexical
  /// normalisation ("a/./b.inc" is "a/b.inc"); links are not followed.
  std::map<std::string, std::string> texts;
  /// False: only `texts` are read, never the disk.
  bool disk = true;
  /// True: of the disk, only regular files are read; a folder, a device or a
  /// FIFO is a file that cannot be opened ("can't open file NAME"), so a tool
  /// never waits on a pipe or reads an endless device. The program itself
  /// reads whatever its command line names.
  bool regular_only = false;
};

/// Where the image and the listing go: into the Result, or to the files the
/// command line names (in `folder`), exactly as the program writes them.
enum class Outputs { memory, files };

struct Request {
  /// The command line after the program name, as the program takes it:
  /// {"prog"} or {"prog.a51", "l"} (the "l" asks for a listing).
  std::vector<std::string> arguments;
  Sources sources;
  Outputs outputs = Outputs::memory;
  /// Keep a Record of the run; a run that records nothing pays nothing.
  bool record = true;
  /// With a record: read each file's text back once the run ends
  /// (Record::texts, and from them the messages' columns and the includes'
  /// name ranges, every position kept inside its text). False: the record
  /// holds no texts, its columns are 0 and its positions stay as the run
  /// gave them, for a tool that needs only the files, the includes and the
  /// statements, whose memory then does not hold the sources.
  bool texts = true;
  /// With a record: keep only what a build helper reads, in memory that
  /// does not grow with the number of statements: Record::ranges in place
  /// of the statements and their bytes, each included file's first include
  /// only (and each name that could not be opened once), and no cuts.
  bool compact = false;
  /// With a record: how many diagnostics it keeps at most; those given
  /// past it are only counted (Record::diagnostics_dropped).
  std::size_t max_diagnostics = static_cast<std::size_t>(-1);
};

/// A request for the main source `name`, with a listing when `listing`.
Request request_for(std::string name, bool listing = false);

// ---------------------------------------------------------------------------
// The record of a run. Every position is a file of `Record::files` and a
// 1-based line number of that file's raw text, the text the user edits
// (an over-long line that the assembler splits in two still counts as one).
// A message given after a file's last line names the line after it.

/// A file the run named: `name` as the assembler names it in its messages,
/// `path` where it was looked for (resolved against the folder, normalised).
struct File {
  std::string name;
  std::string path;
};

/// A stable code for every text the assembler prints, one per row of its
/// message table, in the table's order; tools match codes, never texts.
/// Codes are never renumbered: a new message takes the next free number.
enum class Code : std::uint8_t {
  none = 0,  // no message (a record of a run that went to its end)
  usage = 1,
  banner,
  pass1,
  pass2,
  no_pass2,
  summary,
  cant_open_file,  // the main source or the image ("can't open file NAME")
  cant_open_listing,
  image_is_source,
  listing_is_source,
  cant_write_file,
  cant_write_listing,
  cant_write_output,
  list_overflow,
  internal_err2,
  symbol_overflow,
  out_of_memory,
  cant_open_include,  // "can't open file " and the include's name
  equ_missing,
  too_long_string,
  internal_err1,
  eof_in_comment,
  eof_in_string,
  unknown_directive,
  number_overflow,
  hex_too_great,
  octal_too_great,
  bin_too_great,
  decimal_too_great,
  bad_digit,
  syntax_error,
  stack_overflow,
  illegal_instruction,
  illegal_xrl,
  illegal_setb,
  bit_byte_range,
  bit_byte_range_2f,
  invalid_bit,
  bit_register,
  bit_n_register,
  bad_bit_spec,
  division_by_zero,
  jump_range,
  addr12_range,
  too_many_chars,
  bad_org,
  redefined,
  unknown_label,
  wrong_local,
  wrong_local_ref,
  unknown_local_f,
  unknown_local_b,
  phase_error,
};

/// The code of a message as the record holds it (a counted error's text, or
/// Record::stopped); Code::none for a text the assembler never prints.
Code code_of(std::string_view message);

struct Diagnostic {
  int file;
  int line;
  int pass;             // 1 or 2
  std::string message;  // as the console shows it, without file and line
  std::string shown;    // the processed line the console shows under it, with its newline
  int offset;           // how far the scanner had read into `shown` when it was given
  Code code = Code::none;
  /// The 1-based byte of the raw line the message points at (the token the
  /// scanner had just read, the name that is unknown), at most one past the
  /// line's end; 0 when the place on the line is not known.
  int column = 0;
};

/// A statement that emitted code bytes or was listed (instructions, ORG,
/// DB, DW, WIDTH), or the bytes a line emitted before its syntax error.
struct Statement {
  int file;
  int line;                         // the line that ends the statement (the listing's line)
  std::uint16_t address;            // of its first byte (where its first byte would go)
  int size;                         // its number of code bytes
  /// Where its code bytes start in Record::code; they are there in a
  /// record of pass 2 only (Record::bytes gives them).
  int first = 0;
  bool listed = true;  // false for the bytes of a line with a syntax error
  int fill = 0;        // how many of its bytes, its last ones, are the 0FFh fill of an ORG
};

enum class LabelKind {
  code,   // defined in front of a statement or alone on a line: a code address
  ds,     // defined by DS: an internal RAM address
  local,  // a name that starts with '_', defined either way
};

/// A label definition (pass 1), every one in order, redefinitions included.
struct Label {
  std::string name;
  std::uint16_t value;
  LabelKind kind;
  int file;
  int line;
};

/// An EQU definition as pass 1 records it, every one in reading order.
struct Equ {
  std::string name;
  std::string text;  // with earlier names already replaced, as recorded
  int file;
  int line;
};

/// An .include statement as pass 1 performs it.
struct Include {
  int file;
  int line;
  std::string target;  // the file name as written
  int target_file;     // the index in Record::files, or -1 when it could not be opened
  /// The string that holds the name on the raw line: its opening quote's
  /// 1-based column and its length on that line, closing quote included
  /// when it is there (0, 0 when the name is not on the line as written,
  /// as when an EQU name's text put it there).
  int column = 0;
  int length = 0;
};

/// The fields whose values the assembler cuts to a byte without a message.
enum class Field {
  immediate,  // #data of an instruction: cut when outside -128..255
  direct,     // a direct address: cut when above 255 (as unsigned)
  bit,        // a bit address: cut when above 255 (as unsigned)
  db_item,    // an expression item of DB: cut when outside -128..255
  data,       // the value of DATA: cut when above 255 (as unsigned)
};

/// A value that did not fit its field, in the last pass that ran.
struct Cut {
  int file;
  int line;
  Field field;
  std::int16_t value;  // the value as computed (16 bits)
  std::uint8_t byte;   // the byte encoded (for DATA: data_loc's new value)
};

/// A line of a file's raw text, as the assembler reads it.
struct Line {
  int start;   // its first byte in Text::bytes
  int length;  // its bytes up to the newline, a carriage return before it left out
  /// The assembler reads at most 256 bytes of a line (carriage returns not
  /// counted): when this line is longer, the 1-based column of its first
  /// byte that the assembler drops, the rest being read as a line of its
  /// own (its statements start there); 0 for a line read whole.
  int split = 0;
};

/// A file's text as the assembler reads it: the bytes up to the end-of-file
/// marker 0x1A (the marker and all after it are never read), cut into lines
/// at each newline. A text without a last newline still ends its last line.
struct Text {
  std::string bytes;        // the file's bytes before the marker, as stored (carriage returns kept)
  std::vector<Line> lines;  // lines[n - 1] is line n
  bool opened = false;      // the run opened the file (else bytes and lines are empty)
  bool marker = false;      // the text ended at a 0x1A
  /// Line n (1-based) without its newline; empty past the end.
  std::string_view line(int n) const {
    if (n < 1 || n > static_cast<int>(lines.size())) return {};
    const Line& l = lines[static_cast<std::size_t>(n - 1)];
    return std::string_view(bytes).substr(static_cast<std::size_t>(l.start), static_cast<std::size_t>(l.length));
  }
};

/// Bytes [begin, end) of the image written by pass 2, counted from its
/// start: the code of consecutive statements, the fill of ORG left out.
struct CodeRange {
  std::size_t begin;
  std::size_t end;
};

struct Record {
  int pass = 0;  // the last pass that ran (2 unless pass 1 found errors); 0 when none ran
  /// The message that ended the run before its summary, as printed but
  /// without its newline: the usage line, a file that cannot be opened, a
  /// fatal condition; empty when the run went to its end.
  std::string stopped;
  Code stopped_code = Code::none;
  /// Each file's raw text, by the index of `files`: the text every position
  /// of the record counts its lines and columns in. A position's line is at
  /// most one past the text's last line, its column at most one past the
  /// line's last byte.
  std::vector<Text> texts;
  std::vector<File> files;              // files[0] is the main source, opened or not
  std::vector<Diagnostic> diagnostics;  // of both passes, in order
  std::vector<Statement> statements;    // of the last pass, in order
  /// The code bytes of the statements of pass 2, one after the other.
  std::vector<std::uint8_t> code;
  /// The code bytes of `statement` (none in a record of pass 1).
  std::span<const std::uint8_t> bytes(const Statement& statement) const {
    const auto first = static_cast<std::size_t>(statement.first);
    if (pass != 2 || first > code.size()) return {};
    return std::span<const std::uint8_t>(code).subspan(
        first, std::min(static_cast<std::size_t>(statement.size), code.size() - first));
  }
  std::vector<Label> labels;
  std::vector<Equ> equs;
  std::vector<Include> includes;
  std::vector<Cut> cuts;  // of the last pass
  /// A compact record (Request::compact) holds no statements: it holds
  /// their code ranges instead, adjacent ones joined, and how many image
  /// bytes the statements of pass 2 wrote in all.
  bool compact = false;
  std::vector<CodeRange> ranges;
  std::size_t image_bytes = 0;
  std::size_t diagnostics_limit = static_cast<std::size_t>(-1);  // Request::max_diagnostics
  std::size_t diagnostics_dropped = 0;                            // given past that limit
};

struct Result {
  int status = 0;            // the program's exit status
  std::string console;       // the console text, exactly as the program prints it
  std::string image;         // the .bin bytes (Outputs::memory)
  std::string listing;       // the .lst bytes (Outputs::memory, with a listing)
  bool has_image = false;    // the image was opened: the run got past its file checks
  bool has_listing = false;  // a listing was asked for and opened
  Record record;             // empty unless Request::record
};

/// Runs the assembler as the program does with `request.arguments`.
Result assemble(const Request& request);

/// The same, with the console text written to `console` as it comes
/// (Result::console stays empty). The program is this call with
/// Outputs::files, the folder ".", and nothing recorded.
Result assemble(const Request& request, Console& console);

/// The raw text of the source `name` resolves to, as the assembler would
/// open it (an in-memory text first, then the disk); nothing when there is
/// none. The bytes are as stored: carriage returns and 0x1A are kept.
std::optional<std::string> read_source(const Sources& sources, const std::string& name);

/// What assemble does last for a recorded run, for a record whose texts are
/// to come from other sources: reads the texts of its files from `sources`
/// (Record::texts), then gives its messages their codes and columns and its
/// includes their names' ranges; positions stay as recorded.
void read_texts(Record& record, const Sources& sources);

/// The path `name` resolves to (File::path).
std::string resolve(const Sources& sources, const std::string& name);

// ---------------------------------------------------------------------------
// The tokens of a recorded file, as the assembler's scanner splits its raw
// text: plain data computed from a Record alone, with no I/O. Tokenizing is
// left out of the run itself, so that a recorded run pays only for what it
// keeps; a tool asks for the files it looks at.
//
// The tools read the language only through this reading, never on their
// own:
// - Record::texts, Text::line, read_text: a file's lines, with the end-of-
//   file marker and over-long lines as the assembler reads them;
// - tokens: names, numbers, strings, directives and comments with their
//   columns, EQU definition lines read on their own;
// - equ_words: the words EQU substitution compares, in comments and
//   strings too (the server's EQU references and renames);
// - Include::column and length, and an include as a ".include" directive
//   token followed by a string token;
// - uses: every name's definition, local labels as the assembler resolves
//   them (the server's definitions, references and hovers);
// - Diagnostic::code and column, Record::stopped_code, code_of: the
//   checker matches codes, never message texts.

enum class TokenKind : std::uint8_t {
  name,       // letters, digits and '_', starting with a letter or '_'
  number,     // a literal: "0x" and hex digits, or hex digits and a suffix h or o (12x is 12 and x)
  string,     // a quoted string's part on this line, its quotes included where they are on it
  directive,  // '.' and the name after it, where a '.' opens a directive
  punct,      // any other character ("<<" and ">>" as one)
  comment,    // ';' or "//" to the line's end, or a block comment's part on this line
};

struct Token {
  TokenKind kind;
  int line;    // 1-based
  int column;  // 1-based, a byte of the raw line
  int length;  // its bytes on the line
  /// Where its text starts and how long it is: the token itself, but for a
  /// string the bytes between its quotes (those on this line).
  int text_column;
  int text_length;
};

/// How the scanner reads a line of a file.
struct LineTokens {
  int first = 0;  // the index of its first token in Tokens::tokens
  int count = 0;
  /// The line starts inside a string or a block comment of the line before,
  /// so its first token starts no statement.
  bool continued = false;
  /// An EQU definition line of pass 1: the scanner never reads it; its
  /// tokens are the name, "EQU" and the text recorded, read on their own,
  /// the text from `text_column` (1-based) on.
  bool definition = false;
  int text_column = 0;
};

struct Tokens {
  std::vector<Token> tokens;      // in the order of the text
  std::vector<LineTokens> lines;  // lines[n - 1] for line n of the text
};

/// The tokens of `record.texts[file]`, the scanner's state (inside a string,
/// inside a block comment) carried from line to line; a '.' opens a
/// directive before the line's first reserved word or operator, as the
/// scanner's rule has it.
Tokens tokens(const Record& record, int file);

/// A use of a name in a statement that pass 2 reads: a label, a local
/// label (_nF, _nB) or an EQU name, with the definition it reaches.
enum class UseKind : std::uint8_t { label, local, equ };

struct Use {
  UseKind kind;
  int file;
  int line;
  int column;  // of the name on the raw line
  int length;
  /// The index in Record::labels (label, local) or Record::equs (equ) of the
  /// definition the assembler takes: a label's first definition; of a
  /// local label's definitions, the one whose address the assembler picks
  /// from where the statement stands (the nearest above for _nF, at or
  /// below for _nB; of equal addresses, the last); an EQU name's first
  /// definition (pass 2 replaces with the complete table). -1 when there
  /// is none, or (local labels) when no pass 2 ran to place the statement.
  int definition;
};

/// Every use in the files of `record` that `tokens` holds (by file index,
/// as tokens() gives them; a file not held is not looked at), in the order
/// of files, lines and columns.
std::vector<Use> uses(const Record& record, const std::vector<Tokens>& tokens);

/// A text that no run read (an editor's buffer before it is assembled),
/// cut into lines as Record::texts are.
Text read_text(std::string bytes);

/// The tokens of such a text, `definitions` the lines that are EQU
/// definitions (which only a run knows: without them, every line is read
/// as a statement line).
Tokens tokens(const Text& text, std::vector<int> definitions = {});

/// The text of `token` in `text`; for a string, without its quotes.
inline std::string_view token_text(const Text& text, const Token& token) {
  return text.line(token.line).substr(static_cast<std::size_t>(token.text_column - 1),
                                      static_cast<std::size_t>(token.text_length));
}

/// A word of a raw line as EQU substitution splits it: a run of letters,
/// digits and '_', or any one other character. Substitution compares every
/// word of a line with the EQU names, in comments and strings too.
struct EquWord {
  int column;  // 1-based
  int length;
};

/// The words of `line`, in order.
std::vector<EquWord> equ_words(std::string_view line);

/// A letter, a digit or '_': a byte of a name, and of a run that EQU
/// substitution reads as one word.
bool is_word_char(char c);

/// Replaces every control character of `text` (below 0x20, and 0x7F) by
/// its escape (\n, \r, \t, or \xNN), so that a text from a source prints
/// on one line as it is.
std::string escaped(std::string_view text);

// ---------------------------------------------------------------------------
// The vocabulary: the reserved words, as the assembler knows them.

enum class WordKind {
  mnemonic,  // value: the opcode base
  reg,       // A, AB, C, DPTR, PC, R0..R7 (value: the register number; DPTR 0x83)
  sfr,       // a special function register (value: its direct address)
  bit,       // a named bit (value: its bit address)
  keyword,   // ORG, DB, DW, DS, DATA, END, WIDTH, HB, LB
  op,        // << and >>
};

struct Word {
  std::string_view text;  // lower case
  WordKind kind;
  int value;
};

/// Every reserved word, each once, in the table's order. Words are
/// recognised in any letter case.
std::span<const Word> reserved_words();

/// The reserved word equal to `word` in any letter case, or null.
const Word* find_word(std::string_view word);

/// The names that may follow a '.' at a statement's start ("include").
std::span<const std::string_view> directives();

}  // namespace tarnel::face
