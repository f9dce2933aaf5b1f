// A table-driven LR parser over the tables that the parse loop is generated
// from, written the plain way: a stack of states, one step at a time, each
// reduction by itself, the rules without action included. The tests hold
// the generated loop to it.
#pragma once

#include <cstdint>
#include <vector>

#include "parser/actions.h"
#include "parser/lr_tables.h"
#include "parser/parser.h"

namespace tarnel {

class Diagnostics;
class Scanner;

/// One thing a parse does that can be seen from outside it: a token read,
/// or a reduction with the value it leaves for its left side.
struct ParseEvent {
  enum Kind : std::uint8_t { kRead, kReduced };
  Kind kind;
  int number;          // the token, or the rule
  std::int16_t value;  // for a reduction
  bool operator==(const ParseEvent&) const = default;
};

/// Records what a parse does, to the list `to` points at: the observer of
/// Parser::parse<ParseRecord> (whose calls are static) and of the reference.
struct ParseRecord {
  static inline std::vector<ParseEvent>* to = nullptr;
  static void read(int token) { to->push_back({ParseEvent::kRead, token, 0}); }
  static void reduced(int rule, std::int16_t value) { to->push_back({ParseEvent::kReduced, rule, value}); }
};

class ReferenceParser {
 public:
  /// `tables` are derive_tables(automaton), before any shortcut of the loop.
  ReferenceParser(const lr::Automaton& automaton, const lr::ParseTables& tables, Scanner& scanner, Actions& actions,
                  Diagnostics& diag)
      : a_(automaton), t_(tables), scanner_(scanner), actions_(actions), diag_(diag) {}

  /// Parses one pass as yyparse does and returns what it returns; tells
  /// ParseRecord each token read and each reduction.
  int parse();

 private:
  const lr::Automaton& a_;
  const lr::ParseTables& t_;
  Scanner& scanner_;
  Actions& actions_;
  Diagnostics& diag_;
  int yys_[Parser::kStackSize];
  std::int16_t yyv_[Parser::kStackSize];
  LabelName yyt_[Parser::kStackSize];
};

}  // namespace tarnel
