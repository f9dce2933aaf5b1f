// A program for the simulator from a file: a .bin image, an Intel HEX
// file, or a source that the library assembles as tarnel would. Gives the
// code bytes and, for a source, where each instruction came from.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnel::sim {

struct Origin {
  int file = -1;  // index in Program::files; -1: no source line
  int line = 0;
  int text = -1;  // index in Program::texts: the statement's source text
};

struct Program {
  std::string error;    // empty when the program was loaded; else the message to show
  std::string console;  // the assembler's console text, for a source
  std::vector<std::string> files;  // the source files by the assembler's names
  std::vector<Origin> origins;     // by code address, for a source (65536 entries)
  /// The source text of each instruction's line as the listing shows it,
  /// without the white space around it.
  std::vector<std::string> texts;
};

/// Loads `name` into `code`, over what the caller put there (FFh for
/// erased memory).
Program load_program(const std::string& name, std::array<std::uint8_t, 65536>& code);

}  // namespace tarnel::sim
