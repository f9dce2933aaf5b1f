// The grammar's action column against the action functions. The parse loop
// calls Actions::reduce only for the rules marked kAction, so a rule marked
// otherwise must have no action there, and a rule marked kAction should
// have one: each rule's action runs in a few set-ups chosen so that every
// action shows in at least one, and what it changes is compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "driver/assembly.h"
#include "parser/grammar.h"
#include "parser/reduce.h"

namespace tarnel {
namespace {

struct Probe {
  int pass;
  std::int16_t first;  // $1, also the mnemonic's opcode base
};

// With $1 = 0xB2, BOP A emits (CLR A), and the byte and register of the bit
// rules are out of range; with $1 = 0x4321, DATA8 cuts it to a byte, the
// remainder differs from $1, and a 2 KB page jump is out of reach in pass 2.
constexpr Probe kProbes[] = {{1, 0x00B2}, {2, 0x00B2}, {1, 0x4321}, {2, 0x4321}};

// $2 to $8, each different from $1 and from what the rules make of $1.
constexpr std::int16_t kOthers[] = {0x1234, 0x0567, 0x0F0F, 0x2222, 0x3333, 0x4444, 0x5555};

// Everything an action can change, as the assembly shows it.
struct Effects {
  std::int16_t value;  // $$
  Locations loc;
  int errors;
  std::string console;
  int symbols;
  std::size_t listing_line;
  int cflag;
  int include_depth;

  // The names of the parts that differ from `o`.
  std::string differences(const Effects& o) const {
    std::string d;
    if (value != o.value) d += " $$";
    if (loc.code_loc != o.loc.code_loc) d += " code_loc";
    if (loc.vcode_loc != o.loc.vcode_loc) d += " vcode_loc";
    if (loc.data_loc != o.loc.data_loc) d += " data_loc";
    if (errors != o.errors || console != o.console) d += " messages";
    if (symbols != o.symbols) d += " labels";
    if (listing_line != o.listing_line) d += " listing";
    if (cflag != o.cflag || include_depth != o.include_depth) d += " input";
    return d;
  }
};

Effects effects_of(Assembly& as, const Console& console, std::int16_t value) {
  return {value,
          as.loc,
          as.diag.n_errors,
          console.text(),
          as.symbols.n_symbols(),
          as.output.liststr.size,
          as.scanner.cflag,
          as.includes.depth()};
}

// What the action of `rule` changes in the set-up of `probe`; empty when
// nothing.
std::string run_action(int rule, const Probe& probe) {
  Console console;
  auto p = std::make_unique<Assembly>(console);
  p->run.pass = probe.pass;
  p->run.listflag = 1;
  p->output.begin_pass();  // as a pass starts, with the listing on
  p->loc = Locations{0x0100, 0x0103, 0x0010};
  p->output.liststr.size = 5;  // a listing line with its address
  std::memcpy(p->output.liststr.text, "0100 ", 5);
  const char name[] = "/no/such/file";  // a string, and a file to include
  std::memcpy(p->scanner.yystring, name, sizeof name);
  p->scanner.yystring_len = static_cast<int>(sizeof name - 1);
  p->scanner.cflag = 1;

  std::int16_t v[9] = {0, probe.first};
  LabelName text[9];
  for (int i = 2; i <= 8; ++i) v[i] = kOthers[i - 2];
  for (auto& t : text) t.assign("probe");
  const Effects before = effects_of(*p, console, v[1]);
  const std::int16_t value = p->actions.reduce(rule, RuleArgs{v, text}, v[1]);
  return effects_of(*p, console, value).differences(before);
}

TEST(RuleActions, RunJustForTheRulesThatTheGrammarMarksKAction) {
  for (int rule = 1; rule <= grammar::kRuleCount; ++rule) {
    const grammar::Rule& row = grammar::kRules[rule];
    std::string changes;
    for (const Probe& probe : kProbes) {
      const std::string more = run_action(rule, probe);
      if (changes.find(more) == std::string::npos) changes += more;
    }
    if (row.action == grammar::RuleAction::kAction)
      EXPECT_NE(changes, "") << "rule " << rule << " " << row.text << " is marked kAction, yet its action does nothing";
    else
      EXPECT_EQ(changes, "") << "rule " << rule << " " << row.text << " is not marked kAction, yet its action changes"
                             << changes;
  }
}

}  // namespace
}  // namespace tarnel
