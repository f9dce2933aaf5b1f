// The program a launch debugs: its source assembled through the library's
// face, with what the debugger asks of the record: the source line of a
// code address, the addresses of a line, the names of code addresses and
// the values of labels and EQU names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/face.h"

namespace tarnel::dap {

struct Place {
  int file = -1;  // index in Debuggee::paths; -1: no source line
  int line = 0;
};

/// Where a breakpoint asked for at a line lands.
struct LineBreak {
  int line = 0;                         // the line that has code; 0: none at or after the line asked for
  std::vector<std::uint16_t> addresses;  // of its statements (a file included twice has several)
};

class Debuggee {
 public:
  /// Assembles `program` as tarnel would in the program's folder; on an
  /// assembly error, `error` holds the console text.
  static Debuggee assemble(const std::string& program);

  std::string error;                         // empty when the program was assembled
  std::array<std::uint8_t, 65536> code{};    // the image, FFh past its end
  std::vector<std::string> paths;            // each file's absolute path, by the record's index
  std::vector<std::string> names;            // each file's name as the assembler gives it

  /// The file of `path` (as an editor names it), or -1.
  int file_of(const std::string& path) const;
  /// The first line at or after `line` in `file` that has an instruction.
  LineBreak line_break(int file, int line) const;
  /// The source line of the instruction at `address`.
  Place place(std::uint16_t address) const;
  /// The code label at or nearest below `address`, with "+N" past it; empty when none.
  std::string name_near(std::uint16_t address) const;
  /// The code label at exactly `address`; empty when none.
  std::string label_at(std::uint16_t address) const;
  /// A label's value (its first definition): `name` as written, else in any letter case.
  std::optional<std::uint16_t> label(const std::string& name) const;
  /// An EQU name's text (its first definition).
  std::optional<std::string> equ(const std::string& name) const;
  /// The addresses where instructions of the program start, ascending.
  const std::vector<std::uint16_t>& starts() const { return starts_; }

 private:
  struct CodeLine {
    int file, line;
    std::uint16_t address;
  };
  face::Record record_;
  std::vector<CodeLine> lines_;         // instruction statements, by file and line
  std::vector<Place> places_;           // by code address
  std::vector<std::uint16_t> starts_;
  std::vector<std::pair<std::uint16_t, std::string>> code_labels_;  // by address
};

}  // namespace tarnel::dap
