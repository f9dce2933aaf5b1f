// The library's face for tools: one run of the assembler over sources from
// the disk and from memory, its outputs in memory, and a record of what the
// run did, all as plain data (files, lines, texts, addresses, bytes).
#pragma once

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

struct Diagnostic {
  int file;
  int line;
  int pass;             // 1 or 2
  std::string message;  // as the console shows it, without file and line
  std::string shown;    // the processed line the console shows under it, with its newline
  int offset;           // how far the scanner had read into `shown` when it was given
};

/// A statement that emitted code bytes or was listed (instructions, ORG,
/// DB, DW, WIDTH), or the bytes a line emitted before its syntax error.
struct Statement {
  int file;
  int line;                         // the line that ends the statement (the listing's line)
  std::uint16_t address;            // of its first byte (where its first byte would go)
  int size;                         // its number of code bytes
  std::vector<std::uint8_t> bytes;  // its code bytes: in a record of pass 2 only
  bool listed;                      // false for the bytes of a line with a syntax error
  int fill = 0;                     // how many of its bytes, its last ones, are the 0FFh fill of an ORG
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

struct Record {
  int pass = 0;  // the last pass that ran (2 unless pass 1 found errors); 0 when none ran
  /// The message that ended the run before its summary, as printed but
  /// without its newline: the usage line, a file that cannot be opened, a
  /// fatal condition; empty when the run went to its end.
  std::string stopped;
  std::vector<File> files;              // files[0] is the main source, opened or not
  std::vector<Diagnostic> diagnostics;  // of both passes, in order
  std::vector<Statement> statements;    // of the last pass, in order
  std::vector<Label> labels;
  std::vector<Equ> equs;
  std::vector<Include> includes;
  std::vector<Cut> cuts;  // of the last pass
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

/// The path `name` resolves to (File::path).
std::string resolve(const Sources& sources, const std::string& name);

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
