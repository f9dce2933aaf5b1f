// The automaton derived from the grammar has the shape the parser relies on.
#include "parser/lr_tables.h"

#include <gtest/gtest.h>

#include "parser/grammar.h"
#include "parser/parse_tables.h"

namespace {

TEST(LrTables, GrammarHas150RulesAnd305StatesWithoutConflict) {
  const auto a = tarnel::lr::build_automaton();
  EXPECT_EQ(tarnel::grammar::kRuleCount, 150);
  EXPECT_TRUE(a.conflicts.empty());
  // The count below subtracts one for this state, so 306 entries give 305; without it the
  // subtraction would be wrong.
  ASSERT_GE(a.end_state, 0);
  EXPECT_EQ(static_cast<int>(a.states.size()) - 1, 305);  // less the state after end of input
}

TEST(LrTables, EveryStateShiftsOrReducesByOneRule) {
  const auto a = tarnel::lr::build_automaton();
  // A state may also shift; the lookahead never has to choose between two rules to reduce by.
  for (const auto& s : a.states) EXPECT_LE(s.reductions.size(), 1u);
}

TEST(LrTables, OnlyStartAndAcceptingStatesShiftError) {
  const auto a = tarnel::lr::build_automaton();
  // If no terminal has this name, -1 matches no shift and the final comparison fails.
  int error_terminal = -1;
  for (int t = 0; t < a.terminal_count(); ++t)
    if (a.terminal_names[t] == "error") error_terminal = t;
  std::vector<int> shifting;
  for (int s = 0; s < static_cast<int>(a.states.size()); ++s)
    for (auto [t, target] : a.states[s].shifts)
      if (t == error_terminal) shifting.push_back(s);
  // Error recovery cuts the stack back to one of these two. States are scanned in ascending order,
  // so the start state must have the lower number.
  EXPECT_EQ(shifting, (std::vector<int>{a.start_state, a.accept_state}));
}

TEST(LrTables, GeneratedTablesMatchTheBuilder) {
  const auto a = tarnel::lr::build_automaton();
  // Excludes the end state, as in the first test; a grammar change must update both literals.
  EXPECT_EQ(tarnel::tables::kStateCount, 305);
  EXPECT_EQ(tarnel::tables::kTerminalCount, a.terminal_count());
}

}  // namespace
