// The names of the source, image and listing files derived from the command
// line, and the runs that must stop before any file is created or truncated.
#include "driver/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

struct NameCase {
  const char* argument;
  const char* source;
  const char* image;
  const char* listing;
};

// Only the part after the last '/' decides: a dot in a folder name is no dot of the file name.
const NameCase kNames[] = {
    {"prog", "prog.a51", "prog.bin", "prog.lst"},
    {"prog.asm", "prog.asm", "prog.bin", "prog.lst"},
    {"prog.old.src", "prog.old.src", "prog.bin", "prog.lst"},
    {"prog.", "prog.", "prog.bin", "prog.lst"},
    {"v1.2/prog", "v1.2/prog.a51", "v1.2/prog.bin", "v1.2/prog.lst"},
    {"../src/prog", "../src/prog.a51", "../src/prog.bin", "../src/prog.lst"},
    {"./prog", "./prog.a51", "./prog.bin", "./prog.lst"},
    {"a.b/c.d.e", "a.b/c.d.e", "a.b/c.bin", "a.b/c.lst"},
    {"a.b/c/prog.x", "a.b/c/prog.x", "a.b/c/prog.bin", "a.b/c/prog.lst"},
};

TEST(FileNames, SourceImageAndListingNames) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(tarnel::source_name(c.argument), c.source);
    EXPECT_EQ(tarnel::output_name(tarnel::source_name(c.argument), ".bin"), c.image);
    EXPECT_EQ(tarnel::output_name(c.argument, ".lst"), c.listing);
  }
}

// What a run printed and returned, and the scratch folder before and after it.
struct ScratchRun {
  std::string text;
  int status = 0;
  std::set<std::string> before, after;  // "name=content" of every entry
};

std::set<std::string> snapshot(const fs::path& dir) {
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(dir))
    entries.insert(e.path().filename().string() + (e.is_symlink() ? "@" : "") + "=" +
                   tarnel::tests::read_file(e.path()));
  return entries;
}

// Runs in a scratch folder holding prog.a51 and prog.bin, each "NOP\n", after
// `prepare` (when given) has changed the folder.
ScratchRun run_in_scratch(const std::vector<std::string>& args, void (*prepare)(const fs::path&)) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("prog.a51", "NOP\n");
  scratch.write("prog.bin", "NOP\n");
  if (prepare) prepare(scratch.path());
  ScratchRun r;
  r.before = snapshot(scratch.path());
  const tarnel::tests::RunResult run = scratch.run(args);
  r.text = run.console;
  r.status = run.status;
  r.after = snapshot(scratch.path());
  return r;
}

TEST(FileNames, WrongArgumentCountCreatesNothing) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"prog", "l", "x"}}) {
    ScratchRun r = run_in_scratch(args, nullptr);
    EXPECT_EQ(r.text, "usage: tarnel filename [l]\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.after, r.before);
  }
}

TEST(FileNames, ImageThatIsTheSourceCreatesNoListing) {
  ScratchRun r = run_in_scratch({"prog.bin", "l"}, nullptr);
  EXPECT_EQ(r.text, "can't open file prog.bin: it is the source file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.after, r.before);
}

TEST(FileNames, ImageLinkedToTheSourceIsRefused) {
  // With prog.a51 a link to prog.bin, the image prog.bin is the source itself.
  ScratchRun r = run_in_scratch({"prog"}, [](const fs::path& dir) {
    fs::remove(dir / "prog.a51");
    fs::create_symlink("prog.bin", dir / "prog.a51");
  });
  EXPECT_EQ(r.text, "can't open file prog.bin: it is the source file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.after, r.before);
}

TEST(FileNames, ListingLinkedToTheSourceIsRefused) {
  ScratchRun r =
      run_in_scratch({"prog", "l"}, [](const fs::path& dir) { fs::create_symlink("prog.a51", dir / "prog.lst"); });
  EXPECT_EQ(r.text, "can't open listing file prog.lst: it is the source file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.after, r.before);
}

}  // namespace
