// The main file of a file: the outermost .a51 file that includes it.
#include "lsp/workspace.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnel::lsp {
namespace {

TEST(IncludeNames, AreTheLinesTheScannerTakesAsIncludes) {
  EXPECT_EQ(include_names(".include \"a.inc\"\n  .include 'b.inc' ; two\nx .include \"c\"\n.includes \"d\"\n"
                          "; .include \"e\"\n.INCLUDE \"f\"\n\t.include\t\"g h\"\n.include \"open"),
            (std::vector<std::string>{"a.inc", "b.inc", "g h"}));
}

TEST(ResolveIn, JoinsRelativeNamesToTheFolder) {
  EXPECT_EQ(resolve_in("/w", "lib/../b.inc"), "/w/b.inc");
  EXPECT_EQ(resolve_in("/w", "/abs/c.inc"), "/abs/c.inc");
  EXPECT_EQ(folder_of("/w/a.a51"), "/w");
  EXPECT_EQ(folder_of("/a.a51"), "/");
}

// e.a51 includes a.a51, which includes lib/b.inc, which includes c.inc:
// every name resolves against the main file's folder, /w.
class MainFiles : public ::testing::Test {
 protected:
  std::map<std::string, std::vector<std::string>> includes = {
      {"/w/a.a51", {"lib/b.inc"}}, {"/w/lib/b.inc", {"c.inc"}}, {"/w/c.inc", {}},        {"/w/d.a51", {"c.inc"}},
      {"/w/e.a51", {"a.a51"}},     {"/w/f.a51", {"g.a51"}},     {"/w/g.a51", {"f.a51"}}, {"/w/lib/c.inc", {}}};
  IncludeGraph graph{{"/w/a.a51", "/w/d.a51", "/w/e.a51", "/w/f.a51", "/w/g.a51"},
                     [this](const std::string& path) -> const std::vector<std::string>* {
                       auto it = includes.find(path);
                       return it == includes.end() ? nullptr : &it->second;
                     }};
};

TEST_F(MainFiles, AreTheOutermostIncludingFiles) {
  EXPECT_EQ(graph.reach("/w/e.a51"), (std::vector<std::string>{"/w/e.a51", "/w/a.a51", "/w/lib/b.inc", "/w/c.inc"}));
  EXPECT_EQ(graph.main_of("/w/a.a51"), "/w/e.a51");
  EXPECT_EQ(graph.main_of("/w/lib/b.inc"), "/w/e.a51");  // through a.a51, which e.a51 includes
  EXPECT_EQ(graph.main_of("/w/e.a51"), "/w/e.a51");
  EXPECT_EQ(graph.main_of("/w/lib/c.inc"), "/w/lib/c.inc");  // c.inc resolves in /w, not in /w/lib
  EXPECT_EQ(graph.main_of("/w/nowhere.inc"), "/w/nowhere.inc");
}

TEST_F(MainFiles, PreferTheOpenOneOfSeveral) {
  EXPECT_EQ(graph.main_of("/w/c.inc"), "/w/d.a51");  // d.a51 and e.a51 both include it: the first by path
  EXPECT_EQ(graph.main_of("/w/c.inc", {"/w/e.a51"}), "/w/e.a51");
}

TEST_F(MainFiles, OfFilesThatIncludeEachOtherAreTheOther) {
  EXPECT_EQ(graph.main_of("/w/f.a51"), "/w/g.a51");
  EXPECT_EQ(graph.reach("/w/f.a51"), (std::vector<std::string>{"/w/f.a51", "/w/g.a51"}));
}

}  // namespace
}  // namespace tarnel::lsp
