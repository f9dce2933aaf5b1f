// The files a firmware build's image depends on, from the record of the
// run that assembled it: every include the assembler opened, named as it
// resolved them; the dependency file that make and Ninja read; and the
// escaped form in which names from a source are printed.
#include "image/dependencies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/face.h"
#include "support/scratch.h"

namespace {

// Assembles prog.a51 of `folder` as tarnel-image does: include names looked
// up there, only regular files read.
tarnel::face::Result assemble(const std::string& folder, const std::string& name = "prog") {
  tarnel::face::Request request = tarnel::face::request_for(name);
  request.sources.folder = folder;
  request.sources.regular_only = true;
  return tarnel::face::assemble(request);
}

// Every way of writing an include that the assembler takes is followed:
// each source includes a.inc, which holds the byte 0A5h.
TEST(IncludedFiles, WhatTheAssemblerIncludes) {
  const char* sources[] = {
      ".include \"a.inc\"\n",
      "  .include 'a.inc' ; a comment\n",
      ".include \"a.inc\" { a comment } // and another\n",
      ".include \"a.inc\"\r\n",
      ".include \"a.inc\"",  // the last line, without a newline
      "{ a comment } .include \"a.inc\"\n",
      "{ c } .include \"a.inc\"\n",
      "{ a comment\n  over two lines } .include \"a.inc\"\n",
      "{ one } { two\n} .include \"a.inc\"\n",
      "NOP ; {\n.include \"a.inc\"\n",
      "DB '{'\n.include \"a.inc\"\n",
      ".include { a comment } \"a.inc\"\n",
      ".include{c}\"a.inc\"\n",
      ".include { a comment\n over two lines } \"a.inc\"\n",
      "NAME EQU \"a.inc\"\n.include NAME\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const tarnel::tests::ScratchFolder scratch;
    scratch.write("prog.a51", source);
    scratch.write("a.inc", "DB 0A5h\n");
    const std::string dir = scratch.path().string();
    const tarnel::face::Result r = assemble(dir);
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(tarnel::image::included_files(r.record), std::vector<std::string>{dir + "/a.inc"});
  }
}

TEST(IncludedFiles, NestedOnceEachNamedFromTheLookupFolder) {
  const tarnel::tests::ScratchFolder scratch;
  const std::string dir = scratch.path().string();
  scratch.write("main.a51",
                ".include \"inc/a.inc\"\nNOP\n.include \"./b.inc\"\n.include \"inc/a.inc\"\n.include \"inc/../b.inc\"\n"
                ".include \"inc//a.inc\"\n");
  // Names in inc/a.inc are relative to the folder the run looks names up in, not to inc/.
  std::filesystem::create_directories(scratch.path() / "inc");
  scratch.write("inc/a.inc", ".include \"inc/c.inc\"\n");
  scratch.write("b.inc", "; no includes\n");
  scratch.write("inc/c.inc", "NOP\n");
  const tarnel::face::Result r = assemble(dir, "main");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(tarnel::image::included_files(r.record),
            (std::vector<std::string>{dir + "/inc/a.inc", dir + "/inc/c.inc", dir + "/b.inc"}));
}

// What cannot be opened names no file: a missing one, a folder, a name cut
// to a folder by a NUL byte, a device, a FIFO. The run fails each time.
TEST(IncludedFiles, WhatCannotBeOpenedIsLeftOut) {
  const tarnel::tests::ScratchFolder scratch;
  const std::string dir = scratch.path().string();
  std::filesystem::create_directories(scratch.path() / "inc");
  const std::string names[] = {"missing.inc", ".", "inc", std::string("inc\0/x.inc", 10), "/dev/zero", "/dev/null"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    scratch.write("prog.a51", "NOP\n.include \"" + name + "\"\nNOP\n");
    const tarnel::face::Result r = assemble(dir);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_EQ(tarnel::image::included_files(r.record), std::vector<std::string>{});
  }
}

TEST(DependencyText, NamesAsMakeReadsThem) {
  EXPECT_EQ(tarnel::image::dependency_text("out/main.bin", {"src/a b.inc", "src/$x#.inc"}).text,
            "out/main.bin: \\\n  src/a\\ b.inc \\\n  src/$$x\\#.inc\n\nsrc/a\\ b.inc:\n\nsrc/$$x\\#.inc:\n");
  EXPECT_EQ(tarnel::image::dependency_text("out/main.bin", {}).text, "out/main.bin:\n");
  EXPECT_FALSE(tarnel::image::dependency_text("out/main.bin", {"a.inc"}).unwritable);
}

TEST(DependencyText, ANameWithAControlCharacterIsRefused) {
  // A newline would end the rule and start one of the name's making.
  const std::string names[] = {"x\nall:\n\tfalse", "a\tb.inc", std::string("a\0b", 3), "a\rb", "a\x7f"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const tarnel::image::DependencyText d = tarnel::image::dependency_text("out/main.bin", {"ok.inc", name});
    EXPECT_EQ(d.unwritable, name);
    EXPECT_EQ(d.text, "");
    EXPECT_EQ(tarnel::image::dependency_text(name, {}).unwritable, name);
  }
}

TEST(Printable, ControlCharactersEscaped) {
  struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"src/main.a51", "src/main.a51"},
      {"x\nm.a51:1:1: error: forged", "x\\nm.a51:1:1: error: forged"},
      {"a\tb\rc", "a\\tb\\rc"},
      {std::string("a\0b\x1b[31m\x7f", 9), "a\\x00b\\x1B[31m\\x7F"},
      {"caf\xc3\xa9 \\n", "caf\xc3\xa9 \\n"},  // UTF-8 and a backslash as they stand
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tarnel::image::printable(c.text), c.shown);
}

}  // namespace
