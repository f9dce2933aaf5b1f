// Everything one run of the assembler holds, wired together: the driver runs
// it, and tests take its pieces in hand.
#pragma once

#include <memory>
#include <string>

#include "base/console.h"
#include "base/diagnostics.h"
#include "base/locations.h"
#include "base/run_state.h"
#include "driver/run_record.h"
#include "input/equ.h"
#include "input/include_stack.h"
#include "input/line_reader.h"
#include "input/source_file.h"
#include "input/source_provider.h"
#include "lexer/scanner.h"
#include "output/output.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "symbols/symbol_table.h"

namespace tarnel {

struct Assembly {
  /// Sources are opened through `sources` (the disk, as the process's
  /// current folder names them, when null), which must outlive the run;
  /// `paths` tells the scanner how to take its tokens (tests also run with
  /// every token read by its character rules).
  explicit Assembly(Console& console, ScanPaths paths = ScanPaths::kInPlace, const SourceProvider* sources = nullptr)
      : diag(console),
        equ(run, diag),
        reader(run, source, equ, diag),
        includes(source, sources ? *sources : disk, diag),
        scanner(run, reader, includes, diag, paths),
        symbols(run, loc, diag),
        output(run, loc, reader, console),
        actions(run, loc, symbols, output, includes, scanner, diag),
        parser(scanner, actions, diag) {}

  SourceProvider disk;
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
  std::unique_ptr<RunRecord> record;  // null when nothing is recorded
  std::string kept_image;             // a recorded run's image bytes, when they go to a file

  /// From now on the run is recorded into `into`; file paths resolve as
  /// `sources` resolves them.
  void record_into(face::Record& into, const SourceProvider& sources) {
    record = std::make_unique<RunRecord>(into, run, source, reader, loc, output, sources);
    diag.recorder = output.recorder = actions.recorder = record.get();
  }

  /// Runs pass `pass` over the source from where it stands: the location
  /// counters start at 0, then `parse()` parses the pass (yyparse, unless a
  /// test parses otherwise).
  template <typename Parse>
  void run_pass(int pass, Parse parse) {
    loc = Locations{};
    run.pass = pass;
    if (record) record->begin_pass(pass);
    output.begin_pass();
    scanner.begin_pass(pass);
    parse();
  }
  void run_pass(int pass) {
    run_pass(pass, [this] { parser.yyparse(); });
  }
};

}  // namespace tarnel
