// Everything one run of the assembler holds, wired together: the driver runs
// it, and tests take its pieces in hand.
#pragma once

#include "base/console.h"
#include "base/diagnostics.h"
#include "base/locations.h"
#include "base/run_state.h"
#include "input/equ.h"
#include "input/include_stack.h"
#include "input/line_reader.h"
#include "input/source_file.h"
#include "lexer/scanner.h"
#include "output/output.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "symbols/symbol_table.h"

namespace tarnel {

struct Assembly {
  /// `paths` tells the scanner how to take its tokens (tests also run with
  /// every token read by its character rules).
  explicit Assembly(Console& console, ScanPaths paths = ScanPaths::kInPlace)
      : diag(console),
        equ(run, diag),
        reader(run, source, equ, diag),
        includes(source, diag),
        scanner(run, reader, includes, diag, paths),
        symbols(run, loc, diag),
        output(run, loc, reader, console),
        actions(run, loc, symbols, output, includes, scanner, diag),
        parser(scanner, actions, diag) {}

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

  /// Runs pass `pass` over the source from where it stands: the location
  /// counters start at 0, then `parse()` parses the pass (yyparse, unless a
  /// test parses otherwise).
  template <typename Parse>
  void run_pass(int pass, Parse parse) {
    loc = Locations{};
    run.pass = pass;
    parse();
  }
  void run_pass(int pass) {
    run_pass(pass, [this] { parser.yyparse(); });
  }
};

}  // namespace tarnel
