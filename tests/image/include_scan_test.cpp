// The files a firmware build's image depends on: the .include lines of the
// main source and of every file it includes, names taken from the folder
// tarnel runs in.
#include "image/include_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

TEST(IncludeScan, IncludeStatementName) {
  struct {
    const char* line;
    std::optional<std::string> name;
  } cases[] = {
      {".include \"board.inc\"", "board.inc"},
      {"  .include 'inc/a.inc' ; comment", "inc/a.inc"},
      {"\t.include\t\"tab.inc\"\r", "tab.inc"},
      {"{ a comment } .include \"c.inc\"", "c.inc"},
      {".include\"tight.inc\"", "tight.inc"},
      {".include { a comment } \"between.inc\"", "between.inc"},
      {".include{c}'tight.inc'", "tight.inc"},
      {" a comment's end } .include \"after.inc\"", "after.inc"},
      {"} {c} .include \"after.inc\"", "after.inc"},
      {".include \"it's.inc\"", "it's.inc"},
      {".INCLUDE \"upper.inc\"", std::nullopt},
      {"; .include \"commented.inc\"", std::nullopt},
      {". include \"blank.inc\"", std::nullopt},
      {".includes \"other.inc\"", std::nullopt},
      {".include \"unclosed.inc", std::nullopt},
      {"label: .include \"x.inc\"", std::nullopt},
      {".include {c} x.inc", std::nullopt},
      {".include { unclosed \"x.inc\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(tarnel::image::include_name(c.line), c.name);
  }
}

TEST(IncludeScan, NestedIncludesAreNamedFromTheFolderTarnelRunsIn) {
  const tarnel::tests::ScratchFolder scratch;
  const std::string dir = scratch.path().string();
  scratch.write("main.a51", ".include \"inc/a.inc\"\nNOP\n.include \"b.inc\"\n.include \"inc/a.inc\"\n");
  // Names in inc/a.inc are relative to the folder tarnel runs in, not to inc/.
  std::filesystem::create_directories(scratch.path() / "inc");
  scratch.write("inc/a.inc", ".include \"inc/c.inc\"\n.include \"missing.inc\"\n");
  scratch.write("b.inc", "; no includes\n");
  scratch.write("inc/c.inc", ".include \"inc/a.inc\"\n.include \"main.a51\"\n");  // a cycle
  EXPECT_EQ(tarnel::image::included_files(dir + "/main.a51", dir),
            (std::vector<std::string>{dir + "/inc/a.inc", dir + "/b.inc", dir + "/inc/c.inc"}));
}

// Every way of writing an include that the assembler takes is found: each
// source includes a.inc, which holds the byte 0A5h.
TEST(IncludeScan, FindsWhatTheAssemblerIncludes) {
  const char* sources[] = {
      ".include \"a.inc\"\n",
      "  .include 'a.inc' ; a comment\n",
      ".include \"a.inc\" { a comment } // and another\n",
      ".include \"a.inc\"\r\n",
      ".include \"a.inc\"",  // the last line, without a newline
      "{ a comment } .include \"a.inc\"\n",
      "{ a comment\n  over two lines } .include \"a.inc\"\n",
      "{ one } { two\n} .include \"a.inc\"\n",
      "NOP ; {\n.include \"a.inc\"\n",
      "DB '{'\n.include \"a.inc\"\n",
      ".include { a comment } \"a.inc\"\n",
      ".include{c}\"a.inc\"\n",
      ".include { a comment\n over two lines } \"a.inc\"\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const tarnel::tests::ScratchFolder scratch;
    scratch.write("prog.a51", source);
    scratch.write("a.inc", "DB 0A5h\n");
    tarnel::tests::RunResult run = scratch.run({"prog"});
    ASSERT_EQ(run.status, 0) << run.console;
    ASSERT_NE(scratch.read("prog.bin").find('\xA5'), std::string::npos) << "the assembler did not read a.inc";
    const std::string dir = scratch.path().string();
    EXPECT_EQ(tarnel::image::included_files(dir + "/prog.a51", dir), std::vector<std::string>{dir + "/a.inc"});
  }
}

TEST(IncludeScan, DependencyText) {
  EXPECT_EQ(tarnel::image::dependency_text("out/main.bin", {"src/a b.inc", "src/$x#.inc"}),
            "out/main.bin: \\\n  src/a\\ b.inc \\\n  src/$$x\\#.inc\n\nsrc/a\\ b.inc:\n\nsrc/$$x\\#.inc:\n");
  EXPECT_EQ(tarnel::image::dependency_text("out/main.bin", {}), "out/main.bin:\n");
}

}  // namespace
