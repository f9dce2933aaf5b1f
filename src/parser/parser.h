// The table-driven LR parser: pulls tokens from the scanner, runs the rule
// actions at each reduction, recovers from syntax errors at the line's end.
#pragma once

#include <cstdint>

#include "parser/actions.h"

namespace tarnel {

class Diagnostics;
class Scanner;

/// The observer of the program's parse: its calls compile to nothing.
struct Unobserved {
  static void read(int /*token*/) {}
  static void reduced(int /*rule*/, std::int16_t /*value*/) {}
};

class Parser {
 public:
  static constexpr int kStackSize = 150;

  Parser(Scanner& scanner, Actions& actions, Diagnostics& diag) : scanner_(scanner), actions_(actions), diag_(diag) {}

  /// Parses the whole input of one pass: 0 when it was accepted at its end,
  /// 1 when the parse was abandoned (an error has been reported then).
  int yyparse();

  /// yyparse, telling Observer what it does: Observer::read(token) for each
  /// token it reads, Observer::reduced(rule, $$) after each reduction that
  /// runs something (the rules marked kAction and kRecovery in the grammar;
  /// the loop does not reduce the others one by one). The two are static,
  /// so that the program's parse, parse<Unobserved> (which is yyparse),
  /// takes no argument and compiles to the bare loop. Defined in the
  /// generated parse_loop.h.
  template <typename Observer>
  int parse();

 private:
  Scanner& scanner_;
  Actions& actions_;
  Diagnostics& diag_;

  int overflow();                   // reports the stack overflow; 1
  void keep_label_name(int entry);  // the last LABEL's name, to yyt[entry]

  // The state and value stacks. yychar, yyval and yyerrflag are locals of
  // the loop, since every call starts them afresh.
  std::int16_t yys[kStackSize];
  std::int16_t yyv[kStackSize];
  LabelName yyt[kStackSize];  // names of LABEL tokens, beside their entries
};

}  // namespace tarnel
