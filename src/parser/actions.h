// The rule actions run at each reduction: statements, operands and
// instructions, each a function of the rule number in a file of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/locations.h"
#include "base/recorder.h"
#include "base/run_state.h"

namespace tarnel {

class Diagnostics;
class IncludeStack;
class Output;
class Scanner;
class SymbolTable;

/// The name of a LABEL token as the parser keeps it beside the token's
/// stack entry: a name of at most 79 characters, or the text of the last
/// string (at most 127) for a label that an unknown directive gives.
class LabelName {
 public:
  static constexpr std::size_t kCapacity = 127;
  void assign(std::string_view s) {
    length_ = static_cast<std::uint8_t>(std::min(s.size(), kCapacity));
    std::memcpy(text_, s.data(), length_);
  }
  operator std::string_view() const { return {text_, length_}; }

 private:
  char text_[kCapacity];
  std::uint8_t length_ = 0;
};

/// What an action sees of the right side: values $1..$n and, for LABEL
/// tokens, their names.
struct RuleArgs {
  const std::int16_t* v;  // v[1] is $1
  const LabelName* text;  // text[1] is the name of $1 when it is a LABEL
};

class Actions {
 public:
  Actions(const RunState& run, Locations& loc, SymbolTable& symbols, Output& output, IncludeStack& includes,
          Scanner& scanner, Diagnostics& diag)
      : run_(run), loc_(loc), symbols_(symbols), output_(output), includes_(includes), scanner_(scanner), diag_(diag) {}

  /// Runs the action of `rule`, with $$ starting as `yyval` ($1); returns $$.
  /// The parse loop calls it for the rules that the grammar marks kAction
  /// only. Defined in parser/reduce.h, for the parse loop.
  inline std::int16_t reduce(int rule, const RuleArgs& args, std::int16_t yyval);

  /// Hears of labels, includes and values cut to a byte; null when nothing
  /// is recorded.
  Recorder* recorder = nullptr;

 private:
  void statement_action(int rule, const RuleArgs& args, std::int16_t& yyval);
  void operand_action(int rule, const RuleArgs& args, std::int16_t& yyval);
  void instruction_action(int rule, const std::int16_t* v);
  // The recorder's calls, out of the way of the actions.
  [[gnu::noinline]] void record_cuts(int rule, const std::int16_t* v);
  [[gnu::cold, gnu::noinline]] void record_cut_fields(int rule, const std::int16_t* v);
  [[gnu::cold, gnu::noinline]] void record_label(std::string_view name, std::uint16_t value, bool ds);
  [[gnu::cold, gnu::noinline]] void record_cut(bool cut, Recorder::Field field, std::int16_t value);
  [[gnu::cold, gnu::noinline]] void record_org_fill(int count);
  void org(std::uint16_t target);
  [[gnu::cold, gnu::noinline]] void include_file();
  void emit_string(bool words);
  std::int16_t relative(std::int16_t target, int length);
  std::int16_t divide(std::int16_t a, std::int16_t b, bool remainder);

  const RunState& run_;
  Locations& loc_;
  SymbolTable& symbols_;
  Output& output_;
  IncludeStack& includes_;
  Scanner& scanner_;
  Diagnostics& diag_;
};

}  // namespace tarnel
