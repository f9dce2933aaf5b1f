// The generated parse loop against the reference parser: with every input
// file of the golden cases, and every example, as the main source of a whole
// assembly, both read the same tokens at the same moments, run the same
// reductions with the same values, return the same and print the same.
#include "generated/parse_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/assembly.h"
#include "parser/lr_tables.h"
#include "reference_parser.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace tarnel {
namespace {

struct Assembled {
  std::vector<ParseEvent> events;
  std::vector<int> results;  // of each pass's parse
  std::string console;
};

// Assembles `source` (relative to the current folder) as the driver does,
// but with each pass parsed by `parse(assembly)`, and records what the parse
// does; a run cut short ends as the driver ends it.
template <typename Parse>
Assembled assemble(const std::string& source, Parse parse) {
  Assembled run;
  Console console;
  auto as = std::make_unique<Assembly>(console);
  as->source.src_file_name = source;
  as->source.src_file = SourceFile::open(source);
  if (!as->source.src_file) return run;
  ParseRecord::to = &run.events;
  auto parse_pass = [&] { run.results.push_back(parse(*as)); };
  try {
    as->run_pass(1, parse_pass);
    if (as->diag.n_errors == 0) {
      as->source.src_file->rewind();
      as->source.src_line = 0;
      as->run_pass(2, parse_pass);
    }
  } catch (const Fatal& fatal) {
    console.write(fatal.message);
  } catch (const std::bad_alloc&) {
    console.write("out of memory\n");
  }
  ParseRecord::to = nullptr;
  run.console = console.text();
  return run;
}

// What the generated loop shows of a reference parse: it reduces no rule
// without action by itself.
std::vector<ParseEvent> seen_by_the_loop(const std::vector<ParseEvent>& events, const lr::Automaton& a) {
  std::vector<ParseEvent> seen;
  for (const ParseEvent& e : events)
    if (e.kind == ParseEvent::kRead || a.rules[e.number].action != grammar::RuleAction::kNone) seen.push_back(e);
  return seen;
}

std::string describe(const ParseEvent& e, const lr::Automaton& a) {
  if (e.kind == ParseEvent::kRead) {
    const auto t = std::find(a.terminal_tokens.begin(), a.terminal_tokens.end(), e.number);
    const std::string name = t == a.terminal_tokens.end() ? "" : " " + a.terminal_names[t - a.terminal_tokens.begin()];
    return "read token " + std::to_string(e.number) + name;
  }
  return "reduced " + std::to_string(e.number) + " " + a.rule_text(e.number) + " to " + std::to_string(e.value);
}

// The first place where the two lists of events part, with what comes just
// before it; empty when they are the same.
std::string first_difference(const std::vector<ParseEvent>& loop, const std::vector<ParseEvent>& reference,
                             const lr::Automaton& a) {
  const auto [at, _] = std::mismatch(loop.begin(), loop.end(), reference.begin(), reference.end());
  const std::size_t n = at - loop.begin();
  if (n == loop.size() && n == reference.size()) return "";
  std::string text = "the two part after " + std::to_string(n) + " events:\n";
  for (std::size_t i = n > 3 ? n - 3 : 0; i < n; ++i) text += "  both:      " + describe(loop[i], a) + "\n";
  text += "  loop:      " + (n < loop.size() ? describe(loop[n], a) : std::string("(the end)")) + "\n";
  text += "  reference: " + (n < reference.size() ? describe(reference[n], a) : std::string("(the end)")) + "\n";
  return text;
}

// The main sources: each regular file of each case's in/ folder, named as
// the case's run would name it, and each example; with the folder that a
// run of it stands in.
std::vector<std::pair<fs::path, std::string>> sources() {
  std::vector<std::pair<fs::path, std::string>> list;
  for (const auto& entry : fs::directory_iterator(TARNEL_GOLDEN_DIR)) {
    const fs::path in = entry.path() / "in";
    if (!fs::is_directory(in)) continue;
    for (const auto& file : fs::recursive_directory_iterator(in))
      if (file.is_regular_file()) list.emplace_back(in, fs::relative(file.path(), in).string());
  }
  for (const auto& file : fs::directory_iterator(fs::path(TARNEL_SOURCE_DIR) / "examples"))
    if (file.path().extension() == ".a51") list.emplace_back(file.path().parent_path(), file.path().filename());
  std::sort(list.begin(), list.end());
  return list;
}

TEST(ParseLoop, MakesTheReferenceParsersReductionsOnEveryGoldenSource) {
  const lr::Automaton automaton = lr::build_automaton();
  const lr::ParseTables tables = lr::derive_tables(automaton);
  const auto list = sources();
  ASSERT_FALSE(list.empty());
  for (const auto& [folder, source] : list) {
    SCOPED_TRACE(folder / source);
    Assembled loop, reference;
    {
      const tests::EnteredFolder entered(folder);  // the runs read, and write nothing
      loop = assemble(source, [](Assembly& as) { return as.parser.parse<ParseRecord>(); });
      reference = assemble(source, [&](Assembly& as) {
        return ReferenceParser(automaton, tables, as.scanner, as.actions, as.diag).parse();
      });
    }
    EXPECT_EQ(first_difference(loop.events, seen_by_the_loop(reference.events, automaton), automaton), "");
    EXPECT_EQ(loop.results, reference.results);
    EXPECT_EQ(loop.console, reference.console);
  }
}

}  // namespace
}  // namespace tarnel
