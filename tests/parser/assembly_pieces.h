// The pieces of one assembly, wired as the driver wires them but without
// the image and listing files, for tests that run a parser or the rule
// actions by hand.
#pragma once

#include <memory>
#include <string>

#include "base/console.h"
#include "base/diagnostics.h"
#include "base/locations.h"
#include "base/run_state.h"
#include "input/equ.h"
#include "input/include_stack.h"
#include "input/line_reader.h"
#include "input/source_file.h"
#include "lexer/scanner.h"
#include "output/image.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "symbols/symbol_table.h"

namespace tarnel {

struct AssemblyPieces {
  AssemblyPieces()
      : diag(console),
        equ(run, diag),
        reader(run, source, equ, diag),
        includes(source, diag),
        scanner(run, reader, includes, diag),
        symbols(run, loc, diag),
        output(run, loc, reader, console),
        actions(run, loc, symbols, output, includes, scanner, diag),
        parser(scanner, actions, diag) {}

  Console console;
  RunState run;
  CurrentSource source;
  Locations loc;
  Diagnostics diag;
  EquTable equ;
  LineReader reader;
  IncludeStack includes;
  Scanner scanner;
  SymbolTable symbols;
  Output output;
  Actions actions;
  Parser parser;

  /// Makes `path` the main source; false when it cannot be opened.
  bool open(const std::string& path) {
    source.src_file_name = path;
    source.src_file = SourceFile::open(path);
    return source.src_file != nullptr;
  }

  /// Runs pass 1 and, when it reported no error, pass 2 over the source, as
  /// the driver does; `parse_pass()` parses one pass.
  template <typename ParsePass>
  void run_passes(ParsePass parse_pass) {
    loc = Locations{};
    run.pass = 1;
    parse_pass();
    if (diag.n_errors != 0) return;
    source.src_file->rewind();
    source.src_line = 0;
    loc = Locations{};
    run.pass = 2;
    parse_pass();
  }
};

}  // namespace tarnel
