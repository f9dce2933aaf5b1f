// The server's parts used together, as a new user meets them: quick fixes
// of an include's notes that only some of its programs give. Through the
// server's messages, on files on disk; completion inside an operand's
// expression, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lsp/session.h"
#include "lsp/uri.h"
#include "support/scratch.h"

namespace tarnel::lsp {
namespace {

using json = nlohmann::json;
using testing::Session;

class Together : public ::testing::Test {
 protected:
  void start() { session.start({{"rootUri", uri_of_path(folder.path().string())}}); }
  std::string uri(const std::string& name) const { return uri_of_path((folder.path() / name).string()); }
  void open(const std::string& name) {
    session.open(uri(name), folder.read(name));
    session.drain();
  }
  json actions(const std::string& name, int first, int last) {
    json range = {{"start", {{"line", first}, {"character", 0}}}, {"end", {{"line", last}, {"character", 0}}}};
    return session.request("textDocument/codeAction", {{"textDocument", {{"uri", uri(name)}}},
                                                       {"range", std::move(range)},
                                                       {"context", {{"diagnostics", json::array()}}}})["result"];
  }

  tests::ScratchFolder folder;
  Session session{{true}};
};

// board.inc jumps to a label that a.a51 defines and b.a51 misspells: the
// include's note "(in b.a51)" comes from b.a51, whichever program the
// include is shown in, and so does its fix.
TEST_F(Together, AnIncludesNoteFromAnotherProgramOffersItsFix) {
  folder.write("board.inc", "        LJMP handler\n");
  folder.write("a.a51", ".include \"board.inc\"\nhandler: NOP\n  END\n");
  folder.write("b.a51", ".include \"board.inc\"\nhandlr: NOP\n  END\n");
  start();
  open("board.inc");
  open("a.a51");
  const auto published = session.published(uri("board.inc"));
  ASSERT_FALSE(published.empty());
  ASSERT_EQ(published.back()["diagnostics"].size(), 1u);
  const json& note = published.back()["diagnostics"][0];
  EXPECT_EQ(note["message"], "unknown label (in b.a51)");

  const json offered = actions("board.inc", 0, 1);
  ASSERT_EQ(offered.size(), 1u) << offered.dump();
  EXPECT_EQ(offered[0]["title"], "write handlr");
  EXPECT_EQ(offered[0]["diagnostics"][0], note);
  const json& edits = offered[0]["edit"]["changes"][uri("board.inc")];
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0]["range"], note["range"]);
  EXPECT_EQ(edits[0]["newText"], "handlr");
}

// A note that every program gives is offered once, with no program named.
TEST_F(Together, AnIncludesNoteThatEveryProgramGivesIsFixedOnce) {
  folder.write("board.inc", "        MOV A,#FFh\n");
  folder.write("a.a51", ".include \"board.inc\"\n  END\n");
  folder.write("b.a51", ".include \"board.inc\"\n  NOP\n  END\n");
  start();
  open("a.a51");
  open("b.a51");
  open("board.inc");
  int fixes = 0;
  for (const json& offered : actions("board.inc", 0, 1)) {
    if (offered["title"] != "write 0FFh") continue;
    ++fixes;
    EXPECT_EQ(offered["diagnostics"][0]["message"].get<std::string>().find("(in "), std::string::npos);
  }
  EXPECT_EQ(fixes, 1);
}

// A label of an include counts the places that name it in every program
// that reads it, as its references list them.
TEST_F(Together, AnIncludesLabelCountsItsReferencesInEveryProgram) {
  folder.write("lib.inc", "delay: DJNZ R7,delay\n  RET\n");
  folder.write("a.a51", "  LCALL delay\n  SJMP $\n.include \"lib.inc\"\n  END\n");
  folder.write("b.a51", "  LCALL delay\n  LCALL delay\n  SJMP $\n.include \"lib.inc\"\n  END\n");
  start();
  open("a.a51");
  open("b.a51");
  open("lib.inc");
  const json lenses = session.request("textDocument/codeLens", {{"textDocument", {{"uri", uri("lib.inc")}}}})["result"];
  ASSERT_EQ(lenses.size(), 1u) << lenses.dump();
  json params = Session::at(uri("lib.inc"), 0, 2);
  params["context"] = {{"includeDeclaration", false}};
  const json references = session.request("textDocument/references", params)["result"];
  EXPECT_EQ(references.size(), 4u) << references.dump();
  EXPECT_EQ(lenses[0]["command"]["title"], std::to_string(references.size()) + " references");
}

// A name alone on its line, jumped to below, is offered its colon beside
// the nearest mnemonics, with or without a comment after it.
TEST(TogetherInMemory, ANameAloneOnItsLineIsOfferedItsColon) {
  for (const std::string first : {"loop", "loop ; wait"}) {
    Session session;
    session.start();
    const std::string uri = "file:///w/main.a51";
    session.open(uri, first + "\n  SJMP loop\n");
    session.drain();
    json range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}};
    const json offered = session.request("textDocument/codeAction", {{"textDocument", {{"uri", uri}}},
                                                                    {"range", std::move(range)},
                                                                    {"context", {{"diagnostics", json::array()}}}})["result"];
    const auto it = std::find_if(offered.begin(), offered.end(), [](const json& a) { return a["title"] == "write loop:"; });
    ASSERT_NE(it, offered.end()) << offered.dump();
    const json& edit = (*it)["edit"]["changes"][uri][0];
    EXPECT_EQ(edit["range"]["start"], (json{{"line", 0}, {"character", 4}}));
    EXPECT_EQ(edit["range"]["end"], (json{{"line", 0}, {"character", 4}}));
    EXPECT_EQ(edit["newText"], ":");
  }
}

// A file that starts with a byte-order mark: an editor that keeps the mark
// out of its text can't take it away by an edit, so no fix is offered that
// changes nothing; one that shows it can.
TEST_F(Together, TheByteOrderMarkIsOfferedAFixOnlyWhereTheTextHoldsIt) {
  folder.write("bom.a51", "\xEF\xBB\xBF  NOP\n  END\n");
  start();
  for (const bool shown : {false, true}) {
    session.open(uri("bom.a51"), shown ? folder.read("bom.a51") : std::string("  NOP\n  END\n"));
    session.drain();
    const json offered = actions("bom.a51", 0, 1);
    const auto it = std::find_if(offered.begin(), offered.end(), [](const json& a) {
      return a["title"].get<std::string>().find("mark") != std::string::npos;
    });
    session.notify("textDocument/didClose", {{"textDocument", {{"uri", uri("bom.a51")}}}});
    EXPECT_EQ(it != offered.end(), shown) << offered.dump();
    if (it == offered.end()) continue;
    const json& edit = (*it)["edit"]["changes"][uri("bom.a51")][0];
    EXPECT_EQ(edit["range"]["end"], (json{{"line", 0}, {"character", 1}}));
    EXPECT_EQ(edit["newText"], "");
  }
}

// What a completion leaves of the line it is chosen on, the last column
// of the line being the cursor.
struct Completed {
  const char* line;
  const char* chosen;  // the item's label
  const char* after;   // the line with its edit applied
};

void PrintTo(const Completed& c, std::ostream* out) { *out << c.line; }

class CompletionOfAnOperand : public ::testing::TestWithParam<Completed> {};

// Inside an expression, and after a block comment closed before the
// mnemonic (which stands for a blank).
TEST_P(CompletionOfAnOperand, KeepsWhatStandsBeforeTheName) {
  const Completed& c = GetParam();
  Session session;
  session.start();
  const std::string uri = "file:///w/main.a51";
  session.open(uri, std::string("VAL EQU 1\nbuf: DS 2\n") + c.line + "\n");
  session.drain();
  const int column = static_cast<int>(std::string(c.line).size());
  const json items = session.request("textDocument/completion", Session::at(uri, 2, column))["result"]["items"];
  const auto it = std::find_if(items.begin(), items.end(), [&](const json& item) { return item["label"] == c.chosen; });
  ASSERT_NE(it, items.end()) << items.dump();
  std::string line = c.line;
  const json& edit = (*it)["textEdit"];
  ASSERT_TRUE(edit.is_object()) << it->dump();
  const int begin = edit["range"]["start"]["character"].get<int>(), end = edit["range"]["end"]["character"].get<int>();
  line.replace(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin), edit["newText"].get<std::string>());
  EXPECT_EQ(line, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Together, CompletionOfAnOperand,
    ::testing::Values(Completed{"  MOV A,#1+VA", "VAL", "  MOV A,#1+VAL"},
                      Completed{"  MOV A,#(VA", "VAL", "  MOV A,#(VAL"},
                      Completed{"  MOV 30h,#VAL*VA", "VAL", "  MOV 30h,#VAL*VAL"},
                      Completed{"  MOV A,buf+", "buf", "  MOV A,buf+buf"},
                      Completed{"  MOV A,#VA", "#VAL", "  MOV A,#VAL"},
                      Completed{"  ANL C,/VA", "/VAL", "  ANL C,/VAL"},
                      Completed{"{ c } MOV A,#VA", "#VAL", "{ c } MOV A,#VAL"},
                      Completed{"lbl: { c } MOV A,#1+VA", "VAL", "lbl: { c } MOV A,#1+VAL"}));

TEST(TogetherInMemory, SignatureHelpFollowsABlockCommentBeforeTheMnemonic) {
  Session session;
  session.start();
  const std::string uri = "file:///w/main.a51";
  session.open(uri, "{ c } SETB \nlbl: {c}{d} MOV A,\n");
  session.drain();
  const json setb = session.request("textDocument/signatureHelp", Session::at(uri, 0, 11))["result"];
  ASSERT_TRUE(setb.is_object()) << setb.dump();
  EXPECT_EQ(setb["signatures"][setb["activeSignature"].get<std::size_t>()]["label"], "SETB bit");
  const json mov = session.request("textDocument/signatureHelp", Session::at(uri, 1, 18))["result"];
  ASSERT_TRUE(mov.is_object()) << mov.dump();
  EXPECT_EQ(mov["activeParameter"], 1);
}

}  // namespace
}  // namespace tarnel::lsp
