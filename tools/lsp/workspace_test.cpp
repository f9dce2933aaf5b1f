// The main file of a file: the outermost program whose run reads it, found
// with work in proportion to what the graph holds.
#include "lsp/workspace.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnel::lsp {
namespace {

TEST(FolderOf, IsThePathUpToItsLastSlash) {
  EXPECT_EQ(folder_of("/w/a.a51"), "/w");
  EXPECT_EQ(folder_of("/a.a51"), "/");
  EXPECT_EQ(folder_of("a.a51"), ".");
}

// e.a51 includes a.a51, which includes lib/b.inc, which includes c.inc:
// every name resolves against the main file's folder, /w, so the runs
// read /w/c.inc, never /w/lib/c.inc.
class MainFiles : public ::testing::Test {
 protected:
  IncludeGraph graph{{{"/w/a.a51", {"/w/a.a51", "/w/lib/b.inc", "/w/c.inc"}},
                      {"/w/d.a51", {"/w/d.a51", "/w/c.inc"}},
                      {"/w/e.a51", {"/w/e.a51", "/w/a.a51", "/w/lib/b.inc", "/w/c.inc"}},
                      {"/w/f.a51", {"/w/f.a51", "/w/g.a51"}},
                      {"/w/g.a51", {"/w/g.a51", "/w/f.a51"}}}};
};

TEST_F(MainFiles, AreTheOutermostReadingPrograms) {
  EXPECT_TRUE(graph.reads("/w/e.a51", "/w/c.inc"));
  EXPECT_TRUE(graph.reads("/w/e.a51", "/w/e.a51"));
  EXPECT_FALSE(graph.reads("/w/d.a51", "/w/a.a51"));
  EXPECT_EQ(graph.main_of("/w/a.a51"), "/w/e.a51");
  EXPECT_EQ(graph.main_of("/w/lib/b.inc"), "/w/e.a51");  // through a.a51, which e.a51 includes
  EXPECT_EQ(graph.main_of("/w/e.a51"), "/w/e.a51");
  EXPECT_EQ(graph.main_of("/w/lib/c.inc"), "/w/lib/c.inc");
  EXPECT_EQ(graph.main_of("/w/nowhere.inc"), "/w/nowhere.inc");
}

TEST_F(MainFiles, PreferTheOpenOneOfSeveral) {
  EXPECT_EQ(graph.main_of("/w/c.inc"), "/w/d.a51");  // d.a51 and e.a51 both read it: the first by path
  EXPECT_EQ(graph.main_of("/w/c.inc", {"/w/e.a51"}), "/w/e.a51");
}

TEST_F(MainFiles, OfFilesThatIncludeEachOtherAreTheOther) {
  EXPECT_EQ(graph.main_of("/w/f.a51"), "/w/g.a51");
  EXPECT_EQ(graph.main_of("/w/g.a51"), "/w/f.a51");
}

// Programs that each read many files, and every file asked for: the work
// grows with the entries of the graph, not with their square or cube.
TEST(MainFilesWork, GrowsWithTheGraph) {
  for (const int programs : {1, 2, 4, 8}) {
    std::map<std::string, std::vector<std::string>> reads;
    std::size_t entries = 0;
    for (int p = 0; p < programs; ++p) {
      const std::string main = "/w/m" + std::to_string(p) + ".a51";
      std::vector<std::string>& files = reads[main];
      files.push_back(main);
      for (int i = 0; i < 2000; ++i) files.push_back("/w/inc" + std::to_string(i) + ".inc");
      entries += files.size();
    }
    const IncludeGraph graph(reads);
    for (const auto& [main, files] : reads)
      for (const std::string& path : files) graph.main_of(path);
    // Every file is read by every program: asking for each costs the
    // programs that read it, and the readers of each of those.
    EXPECT_LE(graph.steps(), entries + entries * static_cast<std::size_t>(programs + 1) + 8) << programs << " programs";
  }
}

}  // namespace
}  // namespace tarnel::lsp
