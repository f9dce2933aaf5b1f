// Test fixtures for the analysis: one string holding the files of a
// program, each opened by a line "=== NAME" (the first is the main file),
// with "<|>" marking the cursor in one of them. The program is assembled
// in memory, in the folder /fixture, with no disk.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "lsp/program.h"

namespace tarnel::lsp::testing {

constexpr const char* kFolder = "/fixture";

struct Fixture {
  std::map<std::string, std::string> texts;  // by path
  std::string main;                          // the main file's path
  std::string cursor_path;
  int line = -1;
  int column = -1;
};

Fixture parse_fixture(std::string_view text);
Program assemble_fixture(const Fixture& fixture);

/// A place as a test writes it: "NAME:LINE WORD", the line counted from 1
/// and WORD the text of the stretch.
std::string show(const Fixture& fixture, const Place& place);

}  // namespace tarnel::lsp::testing
