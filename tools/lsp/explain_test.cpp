// Semantic tokens, signature help, completion by context and the value
// hovers through the server's messages: the capabilities, the protocol's
// encoding of each answer in the negotiated units, and files on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lsp/semantic.h"
#include "lsp/session.h"
#include "lsp/uri.h"

namespace tarnel::lsp {
namespace {

using json = nlohmann::json;
using testing::Session;

// Drives a language server session through protocol messages and compares its JSON answers with
// literal values. Apart from the capabilities test, which sends initialize itself, each test
// starts a session, opens a text, drains the pending messages and then sends its requests.
// Expected positions are counted by hand from the text literals, so changing a space in a source
// string shifts the numbers below it.
constexpr const char* kMain = "file:///w/main.a51";

// Both ends lie on the same line, with `end` exclusive; equal `start` and `end` make an insertion
// point.
json range(int line, int start, int end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

json document(const char* uri) { return {{"textDocument", {{"uri", uri}}}}; }

// Keeps the order of the answer, which the include folder test compares exactly.
std::vector<std::string> labels_of(const json& response) {
  std::vector<std::string> labels;
  for (const json& item : response["result"]["items"]) labels.push_back(item["label"].get<std::string>());
  return labels;
}

bool has(const std::vector<std::string>& all, const std::string& one) {
  return std::find(all.begin(), all.end(), one) != all.end();
}

TEST(ExplainCapabilities, DeclareTheLegendAndTheTriggers) {
  Session s;
  const json response = s.request("initialize", json::object());
  const json& capabilities = response["result"]["capabilities"];
  const json& legend = capabilities["semanticTokensProvider"]["legend"];
  ASSERT_EQ(legend["tokenTypes"].size(), kSemanticTypes.size());
  EXPECT_EQ(legend["tokenTypes"][0], "function");
  // Tokens are sent as indexes into this legend, so an enumerator's value has to equal the
  // position of its name.
  EXPECT_EQ(legend["tokenTypes"][static_cast<int>(SemanticType::macro)], "macro");
  EXPECT_EQ(legend["tokenModifiers"][0], "declaration");
  EXPECT_EQ(capabilities["semanticTokensProvider"]["full"]["delta"], true);
  EXPECT_EQ(capabilities["semanticTokensProvider"]["range"], true);
  EXPECT_EQ(capabilities["signatureHelpProvider"]["triggerCharacters"], json::array({" ", ","}));
}

TEST(ExplainSemanticTokens, CountUtf16UnitsAndKeepToTheRange) {
  Session s;
  s.start();
  s.open(kMain, "; caf\xC3\xA9\nloop:   DJNZ R7,loop\n");
  s.drain();
  const json full = s.request("textDocument/semanticTokens/full", document(kMain));
  const auto keyword = static_cast<unsigned>(SemanticType::keyword);
  const auto function = static_cast<unsigned>(SemanticType::function);
  const auto variable = static_cast<unsigned>(SemanticType::variable);
  const auto comment = static_cast<unsigned>(SemanticType::comment);
  // Each token is five numbers: lines down from the previous token, characters from its start
  // (from the line's start on a new line), length, type and modifiers. DJNZ starts at 8 and R7 at
  // 13, hence the 5.
  EXPECT_EQ(full["result"]["data"], json::array({0, 0, 6, comment, 0,                  // "; café": 6 units, 7 bytes
                                                 1, 0, 4, function, declaration,       // loop:
                                                 0, 8, 4, keyword, 0,                  // DJNZ
                                                 0, 5, 2, variable, default_library,   // R7
                                                 0, 3, 4, function, 0}));              // loop
  json params = document(kMain);
  // The range stops at 12, before R7 at 13, yet the answer is expected to hold all four tokens of
  // the line, which makes 20 numbers.
  params["range"] = range(1, 0, 12);
  const json part = s.request("textDocument/semanticTokens/range", params);
  EXPECT_EQ(part["result"]["data"].size(), 20u);
  EXPECT_EQ(part["result"]["data"][0], 1);  // the first line's comment left out: lines are relative to line 0
  // A document that was never opened gives an empty token list.
  EXPECT_EQ(s.request("textDocument/semanticTokens/full", document("file:///w/none.a51"))["result"]["data"],
            json::array());
}

TEST(ExplainSemanticTokens, MarkWhatFollowsTheEndOfFileByteAsAComment) {
  Session s;
  s.start();
  s.open(kMain, "  NOP\x1a caf\xC3\xA9\n  RET\n");
  s.drain();
  const auto comment = static_cast<unsigned>(SemanticType::comment);
  const auto keyword = static_cast<unsigned>(SemanticType::keyword);
  // The byte 1Ah stands at character 5, three after NOP's start at 2. From there on everything is
  // a comment, so the next line is one token of 5 units that covers its indent too, and RET is no
  // keyword.
  EXPECT_EQ(s.request("textDocument/semanticTokens/full", document(kMain))["result"]["data"],
            json::array({0, 2, 3, keyword, 0,  // NOP
                         0, 3, 6, comment, 0,  // the byte 1Ah and " café", in UTF-16 units
                         1, 0, 5, comment, 0}));
}

TEST(ExplainSemanticTokens, GoAsTheEditOfTheLastResult) {
  Session s;
  s.start();
  s.open(kMain, "  NOP\nx:  SJMP x\n  RET\n");
  s.drain();
  const json first = s.request("textDocument/semanticTokens/full", document(kMain))["result"];
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kMain}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(1, 0, 0)}, {"text", "  MOV A,#1\n"}}}}});
  s.drain();
  json params = document(kMain);
  params["previousResultId"] = first["resultId"];
  const json delta = s.request("textDocument/semanticTokens/full/delta", params)["result"];
  ASSERT_EQ(delta["edits"].size(), 1u);
  std::vector<std::uint32_t> data = first["data"].get<std::vector<std::uint32_t>>();
  const json& edit = delta["edits"][0];
  // Applies the edit as a client would: `start` and `deleteCount` count numbers in the flat array,
  // not tokens, and the deletion comes before the insertion at the same index. The outcome has to
  // equal a fresh full answer.
  data.erase(data.begin() + edit["start"].get<long>(), data.begin() + edit["start"].get<long>() + edit["deleteCount"].get<long>());
  const auto inserted = edit["data"].get<std::vector<std::uint32_t>>();
  data.insert(data.begin() + edit["start"].get<long>(), inserted.begin(), inserted.end());
  const json now = s.request("textDocument/semanticTokens/full", document(kMain))["result"];
  EXPECT_EQ(json(data), now["data"]);
  // Without this check, an edit that replaced the whole array would pass as well.
  EXPECT_LT(edit["data"].size(), now["data"].size());
  // An unknown result id gets the full data in place of edits.
  params["previousResultId"] = "no such result";
  EXPECT_EQ(s.request("textDocument/semanticTokens/full/delta", params)["result"]["data"], now["data"]);
}

TEST(ExplainSignatureHelp, GivesTheFormsAndMarksTheOperand) {
  Session s;
  s.start();
  s.open(kMain, "  ADD A,R\n  NOP ; ADD A,\n");
  s.drain();
  // Character 10 is one past the end of the 9-character line, and the help still has to point at
  // the second operand.
  const json help = s.request("textDocument/signatureHelp", Session::at(kMain, 0, 10))["result"];
  ASSERT_TRUE(help.is_object());
  EXPECT_EQ(help["activeParameter"], 1);
  const json& active = help["signatures"][help["activeSignature"].get<int>()];
  EXPECT_EQ(active["label"], "ADD A,Rn");
  // Parameter labels are offsets into the signature's label, end exclusive: in "ADD A,Rn" the text
  // Rn takes 6 to 8.
  EXPECT_EQ(active["parameters"][1]["label"], json::array({6, 8}));
  EXPECT_EQ(active["documentation"], "adds the register to A (1 byte, 1 cycle)");
  // The typed R selects the active form but does not remove the other forms from the list.
  EXPECT_EQ(help["signatures"].size(), 4u);
  // Character 13 lies inside the comment, where the same ADD text gives no help.
  EXPECT_TRUE(s.request("textDocument/signatureHelp", Session::at(kMain, 1, 13))["result"].is_null());
}

TEST(ExplainCompletion, FollowsTheContextAndKeepsThePlainListElsewhere) {
  Session s;
  s.start();
  s.open(kMain, "COUNT EQU 10\n  SETB \n  MOV R7,#\n  NOP ; \n  \n");
  s.drain();
  const json bits = s.request("textDocument/completion", Session::at(kMain, 1, 7));
  EXPECT_TRUE(has(labels_of(bits), "TR0"));
  EXPECT_FALSE(has(labels_of(bits), "MOV"));
  const json hash = s.request("textDocument/completion", Session::at(kMain, 2, 10));
  // Asserted first, because the loop below would check nothing if the item were absent.
  ASSERT_TRUE(has(labels_of(hash), "#COUNT"));
  for (const json& item : hash["result"]["items"]) {
    if (item["label"] == "#COUNT") {
      // The edit covers the `#` already typed at character 9; inserting at 10 instead would leave
      // two of them.
      EXPECT_EQ(item["textEdit"], json({{"range", range(2, 9, 10)}, {"newText", "#COUNT"}}));
    }
  }
  EXPECT_TRUE(labels_of(s.request("textDocument/completion", Session::at(kMain, 3, 8))).empty());  // a comment
  const auto plain = labels_of(s.request("textDocument/completion", Session::at(kMain, 4, 2)));
  EXPECT_TRUE(has(plain, "MOV") && has(plain, "COUNT"));
}

TEST(ExplainHover, ShowsTheLocationCounter) {
  Session s;
  s.start();
  s.open(kMain, "  ORG 40h\n  SJMP $\n");
  s.drain();
  // ORG puts SJMP at 40h, and the `$` stands at character 7.
  const json hover = s.request("textDocument/hover", Session::at(kMain, 1, 7));
  EXPECT_EQ(hover["result"]["contents"]["value"], "$ = 0040h, the address of this statement's first byte");
  EXPECT_EQ(hover["result"]["range"], range(1, 7, 8));
}

TEST(ExplainOnDisk, CompletesTheNamesOfTheIncludeFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder;
  // remove_all then clears what an earlier run with the same id may have left.
  const fs::path folder = fs::temp_directory_path() / ("tarnel-lsp-explain-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "lib");
  // The temporary stream closes at the end of the statement, so the contents are written out
  // before the server looks at the folder.
  std::ofstream(folder / "board.inc") << "  NOP\n";
  std::ofstream(folder / "lib" / "uart.inc") << "  NOP\n";
  std::ofstream(folder / "main.a51") << ".include \"\n";
  const std::string uri = uri_of_path((folder / "main.a51").string());
  Session s({true});
  s.start({{"rootUri", uri_of_path(folder.string())}});
  s.open(uri, ".include \"\n");
  s.drain();
  // Character 10 is just after the opening quote, so no part of a name has been typed yet.
  const auto names = labels_of(s.request("textDocument/completion", Session::at(uri, 0, 10)));
  fs::remove_all(folder);
  // The subfolder is offered both as itself and through the file in it, and the file being edited
  // is listed too.
  EXPECT_EQ(names, (std::vector<std::string>{"board.inc", "lib/", "lib/uart.inc", "main.a51"}));
}

}  // namespace
}  // namespace tarnel::lsp
