// The server through its messages, in the same process: what it publishes
// and when, its answers in the protocol's words, and its errors.
#include "lsp/server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "lsp/json_rpc.h"
#include "lsp/session.h"
#include "lsp/uri.h"

namespace tarnel::lsp {
namespace {

using json = nlohmann::json;
using testing::Session;

// The two sit in one folder, so that `.include "part.inc"` in the first names the second. Their
// texts reach the server through open(), and a path not opened there counts as a file that can't
// be opened.
constexpr const char* kMain = "file:///w/main.a51";
constexpr const char* kPart = "file:///w/part.inc";

// A protocol range within one line. Lines and characters count from 0 and the end is exclusive, so
// range(1, 8, 9) covers the single character 8 of the second line.
json range(int line, int start, int end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

// Joins a published list to "line:message;" in the order it was sent, so one string comparison
// checks the number of notes, their order, lines and words. An empty list gives "".
std::string messages_of(const json& params) {
  std::string text;
  for (const json& d : params["diagnostics"])
    text += std::to_string(d["range"]["start"]["line"].get<int>()) + ":" + d["message"].get<std::string>() + ";";
  return text;
}

// Follows part.inc from being a program of its own to being a part of main.a51's, then through an
// edit that mends it and a save that changes nothing.
TEST(ServerDiagnostics, GoToTheFileTheyAreInAndAreClearedWhenMended) {
  Session s;
  s.start();
  // In "  MOV A,,B" the A is character 6 and the commas are 7 and 8. The error belongs to the
  // second comma, hence the range 8 to 9 expected below.
  s.open(kPart, "  NOP\n  MOV A,,B\n");
  s.drain();
  ASSERT_EQ(s.published(kPart).size(), 1u);  // part.inc alone is its own program
  EXPECT_EQ(messages_of(s.published(kPart)[0]), "1:syntax error;");
  // Drops the messages so far, so that the counts of 1 in the next step cover that step alone.
  s.take();

  // The text of part.inc has not changed, yet it is published again because another program now
  // gives its notes. main.a51 gets an empty list of its own: an error in an include is not
  // repeated in the file that includes it.
  s.open(kMain, "  NOP\n.include \"part.inc\"\n  SJMP $\n");
  s.drain();  // now part.inc's program is main.a51's
  ASSERT_EQ(s.published(kMain).size(), 1u);
  EXPECT_EQ(messages_of(s.published(kMain)[0]), "");
  ASSERT_EQ(s.published(kPart).size(), 1u);
  EXPECT_EQ(s.published(kPart)[0]["diagnostics"][0]["range"], range(1, 8, 9));  // the second comma
  EXPECT_EQ(s.published(kPart)[0]["diagnostics"][0]["severity"], 1);
  s.take();

  // Deletes the second comma, which leaves "  MOV A,B". The empty list has to be sent, since a
  // client keeps showing the last list it got for a file until another replaces it.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kPart}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(1, 8, 9)}, {"text", ""}}}}});
  s.drain();
  ASSERT_EQ(s.published(kPart).size(), 1u);
  EXPECT_EQ(s.published(kPart)[0]["diagnostics"], json::array());
  EXPECT_EQ(s.published(kPart)[0]["version"], 2);
  s.take();

  // A save without an edit still assembles the program again, and both of its files are published
  // once more, even though neither list has changed.
  s.notify("textDocument/didSave", {{"textDocument", {{"uri", kMain}}}});
  s.drain();
  EXPECT_EQ(s.published(kMain).size(), 1u);
  EXPECT_EQ(s.published(kPart).size(), 1u);
}

TEST(ServerDiagnostics, OfABurstOfEditsComeFromOneAssembly) {
  Session s;
  s.start();
  s.open(kMain, "");
  for (int version = 2; version <= 50; ++version)
    s.notify("textDocument/didChange", {{"textDocument", {{"uri", kMain}, {"version", version}}},
                                        {"contentChanges", {{{"range", range(0, 0, 0)}, {"text", "  NOP\n"}}}}});
  s.drain();
  const auto published = s.published(kMain);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["version"], 50);
  EXPECT_TRUE(published[0]["diagnostics"].empty());
  const json hover = s.request("textDocument/hover", Session::at(kMain, 48, 3));
  EXPECT_EQ(hover["result"]["contents"]["value"], "0030: 00\nNOP: 1 byte, 1 cycle\ndoes nothing for one cycle");
}

TEST(ServerDiagnostics, StopForAProgramNoLongerOpen) {
  Session s;
  s.start();
  s.open(kMain, "  FOO\n");
  s.drain();
  EXPECT_EQ(messages_of(s.published(kMain).back()),
            "0:'FOO' is not an instruction: tarnel reads it as a label without its colon and reports a syntax error; "
            "did you mean MOV, NOP or POP?;0:syntax error;");
  // Nothing else includes main.a51, so closing it leaves no program to give it notes. The client
  // must get an empty list to take the old ones down, and no work may stay pending for the closed
  // file.
  s.notify("textDocument/didClose", {{"textDocument", {{"uri", kMain}}}});
  s.drain();
  EXPECT_EQ(s.published(kMain).back()["diagnostics"], json::array());
  EXPECT_FALSE(s.server().has_work());
}

struct Refusal {
  const char* name;
  const char* message;  // the JSON text sent
  int code;             // of the error response; 0: no response at all
};

// GoogleTest finds this by the argument's namespace when it prints a parameter. Without it a
// failing case would be described by the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class BadMessages : public ::testing::TestWithParam<Refusal> {};

TEST_P(BadMessages, GetAJsonRpcErrorOrNothing) {
  Session s;
  // The case is picked by its name, so renaming it in the list below would start the session and
  // change what it tests.
  if (std::string(GetParam().name) != "before_initialize") s.start();
  s.take();
  s.send_text(GetParam().message);
  if (GetParam().code == 0) {
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(s.sent.empty()) << s.sent.front().dump();
    return;
  }
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0]["error"]["code"], GetParam().code) << s.sent[0].dump();
}

// A message without an id is a notification and gets no answer, even when its params are broken. A
// message with an id but no method is refused, unless it carries a result: then it is a response
// and is ignored. The names become parts of test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Server, BadMessages,
    ::testing::Values(
        Refusal{"malformed_json", "{\"jsonrpc\":\"2.0\",\"id\":1,", -32700},
        Refusal{"not_json_at_all", "\x01\xFF", -32700}, Refusal{"not_an_object", "[1,2]", -32600},
        Refusal{"no_method", "{\"id\":3}", -32600},
        Refusal{"an_id_that_is_an_object", "{\"id\":{},\"method\":\"shutdown\"}", -32600},
        Refusal{"unknown_method", "{\"id\":4,\"method\":\"textDocument/moniker\",\"params\":{}}", -32601},
        Refusal{"unknown_notification", "{\"method\":\"workspace/didChangeConfiguration\",\"params\":{}}", 0},
        Refusal{"a_response", "{\"id\":9,\"result\":null}", 0},
        Refusal{"missing_params", "{\"id\":5,\"method\":\"textDocument/hover\"}", -32602},
        Refusal{"params_of_the_wrong_type",
                "{\"id\":6,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":7},\"position\":1}}",
                -32602},
        Refusal{"a_broken_notification", "{\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":3}}", 0},
        Refusal{"before_initialize", "{\"id\":1,\"method\":\"textDocument/hover\",\"params\":{}}", -32002},
        Refusal{"initialize_twice", "{\"id\":1,\"method\":\"initialize\",\"params\":{}}", -32600}),
    [](const auto& info) { return std::string(info.param.name); });

// A body cut short gets its parse error under its own id when the id stands
// complete in what arrived, so that the client is not left waiting.
TEST(Server, AnswersACutBodyUnderItsIdWhenItCanBeRead) {
  // An id counts once what follows shows that it is complete: 12 before a comma is answered as 12,
  // while 12 at the cut could have become 120 and gives null. A closed string that holds an escape
  // gives null too, and so does an id inside params, which belongs to another object.
  const std::pair<const char*, json> cases[] = {
      {R"({"jsonrpc":"2.0","id":12,"method":"textDocument/hov)", 12},
      {R"({"jsonrpc":"2.0","id": "a-1" ,"meth)", "a-1"},
      {R"({"params":{"id":3},"jsonrpc":"2.0")", nullptr},  // not the message's own
      {R"({"jsonrpc":"2.0","id":12)", nullptr},            // the number may go on
      {R"({"jsonrpc":"2.0","i)", nullptr},
      {R"({"id":"a\"b","x)", nullptr},
      {R"({"jsonrpc":"2.0","id":-,"meth)", nullptr},  // no number: once answered under a broken id
      {R"({"jsonrpc":"2.0","id":01,"meth)", nullptr},
  };
  for (const auto& [body, id] : cases) {
    Session s;
    s.start();
    s.take();
    s.send_text(body);
    ASSERT_EQ(s.sent.size(), 1u) << body;
    EXPECT_EQ(s.sent[0]["id"], id) << body;
    EXPECT_EQ(s.sent[0]["error"]["code"], -32700) << body;
  }
}

// The frames that once left the server deaf, each followed by a request:
// one error response to a body it could not parse, a log message for bytes
// that were no frame, and the request after them answered.
struct FrameCase {
  const char* name;
  std::string bytes;
  bool parse_error;  // a body is read and refused
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class BadFramesThenRequests : public ::testing::TestWithParam<FrameCase> {};

// Runs the reader and the server together as a host would, with the bad bytes in front of two good
// requests. Both requests must be answered, in order, whatever the reader had to skip.
TEST_P(BadFramesThenRequests, AreAnswered) {
  Session s;
  s.start();
  s.open(kMain, "loop: SJMP loop\n");
  s.drain();
  s.take();
  json hover = {{"jsonrpc", "2.0"}, {"id", 7}, {"method", "textDocument/hover"}, {"params", Session::at(kMain, 0, 1)}};
  MessageReader reader;
  // The bad bytes and request 7 arrive in one piece, so the reader must find the good header in
  // the middle of what it holds. Request 8 arrives separately, to show that the reader stays in
  // step afterwards.
  reader.feed(GetParam().bytes + frame(hover.dump()));
  hover["id"] = 8;
  reader.feed(frame(hover.dump()));
  while (auto next = reader.next()) {
    if (auto* body = std::get_if<std::string>(&*next))
      s.send_text(*body);
    else
      s.server().bad_frame(std::get<BadFrame>(*next).why);
  }
  int errors = 0, logs = 0;
  std::vector<int> answered;
  for (const json& m : s.sent) {
    if (m.contains("error")) ++errors;
    if (m.value("method", "") == "window/logMessage") ++logs;
    // An error response has no result, so the answer to a refused body does not count among the
    // answered requests.
    if (m.contains("result") && m["id"].is_number()) answered.push_back(m["id"].get<int>());
  }
  EXPECT_EQ(errors, GetParam().parse_error ? 1 : 0);
  EXPECT_EQ(logs, 1);
  EXPECT_EQ(answered, (std::vector<int>{7, 8}));
}

// In the first three cases no body can be delimited, so header and body are skipped together with
// one log message. In the last, a length of 4 cuts {"id":1} after {"id, which is refused as JSON;
// the rest, ":1}, is then no frame and gives the log message.
INSTANTIATE_TEST_SUITE_P(
    Server, BadFramesThenRequests,
    ::testing::Values(FrameCase{"length_that_is_no_number", "Content-Length: abc\r\n\r\n{\"id\":1}", false},
                      FrameCase{"no_length_but_a_body", "X-Kind: request\r\n\r\n{\"id\":1}", false},
                      FrameCase{"bare_line_feeds", "Content-Length: 8\n\n{\"id\":1}", false},
                      FrameCase{"length_shorter_than_the_body", "Content-Length: 4\r\n\r\n{\"id\":1}", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Server, ShutsDownThenExits) {
  Session s;
  s.start();
  EXPECT_EQ(s.request("shutdown", nullptr)["result"], nullptr);
  // After shutdown a request is refused as invalid instead of answered, but the server has not
  // exited until "exit" arrives.
  EXPECT_EQ(s.request("textDocument/hover", Session::at(kMain, 0, 0))["error"]["code"], -32600);
  EXPECT_FALSE(s.server().exited());
  s.notify("exit", nullptr);
  EXPECT_TRUE(s.server().exited());
  EXPECT_EQ(s.server().exit_status(), 0);

  // A second session leaves without a shutdown, which is what turns the status to 1.
  Session abrupt;
  abrupt.start();
  abrupt.notify("exit", nullptr);
  EXPECT_EQ(abrupt.server().exit_status(), 1);
}

TEST(Server, AnswersPositionsOutOfRangeWithNothing) {
  Session s;
  s.start();
  s.open(kMain, "loop: SJMP loop\n");
  s.drain();
  EXPECT_EQ(s.request("textDocument/hover", Session::at(kMain, 99, 0))["result"], nullptr);
  EXPECT_EQ(s.request("textDocument/hover", Session::at(kMain, -1, 0))["result"], nullptr);
  // The largest int must survive any conversion from the protocol's 0-based positions without
  // overflowing. Definition answers with an empty array where hover answers null.
  EXPECT_EQ(s.request("textDocument/definition", Session::at(kMain, 2147483647, 2147483647))["result"], json::array());
  // A character past the end is taken as the end of the line, here 99 as 15. That is just behind
  // the last "loop", which still counts as being on it.
  EXPECT_EQ(s.request("textDocument/hover", Session::at(kMain, 0, 99))["result"]["contents"]["value"],
            "label loop = 0000h, a code address\ndefined in main.a51, line 1\n1 reference");  // the end of the line
  EXPECT_EQ(s.request("textDocument/references", Session::at("untitled:1", 0, 0))["result"], json::array());
  EXPECT_EQ(s.request("textDocument/hover", Session::at("file:///nowhere/x.a51", 0, 0))["result"], nullptr);
  // A rename with nothing to rename is an error rather than an empty result, so the user is told
  // that nothing happened.
  EXPECT_EQ(s.request("textDocument/rename", {{"textDocument", {{"uri", "file:///nowhere/x.a51"}}},
                                              {"position", {{"line", 0}, {"character", 0}}},
                                              {"newName", "x"}})["error"]["code"],
            -32803);
}

// The columns of the protocol count UTF-16 units: "→" is three bytes and one unit.
TEST(Server, CountsColumnsInUtf16Units) {
  Session s;
  s.start();
  s.open(kMain, "loop: NOP\n{\xE2\x86\x92} SJMP loop\n{\xE2\x86\x92} MOV A,,B\n");
  s.drain();
  EXPECT_EQ(s.published(kMain).back()["diagnostics"][0]["range"], range(2, 10, 11));  // the second comma
  const json hover = s.request("textDocument/hover", Session::at(kMain, 1, 10));
  EXPECT_EQ(hover["result"]["range"], range(1, 9, 13));
  const json references = s.request("textDocument/references", Session::at(kMain, 0, 1));
  // The label's own definition is among its references, first and without its colon: characters 0
  // to 4.
  EXPECT_EQ(references["result"],
            json::parse(R"([{"uri":"file:///w/main.a51","range":)" + range(0, 0, 4).dump() +
                        R"(},{"uri":"file:///w/main.a51","range":)" + range(1, 9, 13).dump() + "}]"));
}

TEST(Server, CountsColumnsInBytesWhenTheClientOffersUtf8) {
  Session s;
  // utf-8 is chosen although the client lists it second. The same "loop" then starts at byte 11,
  // two more than in UTF-16 units, and the position asked is read in bytes as well.
  s.start({{"capabilities", {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}}});
  s.open(kMain, "loop: NOP\n{\xE2\x86\x92} SJMP loop\n");
  s.drain();
  EXPECT_EQ(s.request("textDocument/hover", Session::at(kMain, 1, 12))["result"]["range"], range(1, 11, 15));
}

TEST(Server, RenamesAcrossFilesAndRefusesTakenNames) {
  Session s;
  s.start();
  s.open(kPart, "wait: DJNZ R7,wait\n  RET\n");
  s.open(kMain, ".include \"part.inc\"\n  CALL wait\n");
  s.drain();
  const json prepared = s.request("textDocument/prepareRename", Session::at(kMain, 1, 8));
  EXPECT_EQ(prepared["result"], json({{"range", range(1, 7, 11)}, {"placeholder", "wait"}}));
  json params = Session::at(kMain, 1, 8);
  params["newName"] = "pause";
  const json renamed = s.request("textDocument/rename", params);
  // main.a51 has the one CALL to change; part.inc has two places, the label and the DJNZ that
  // jumps to it.
  EXPECT_EQ(renamed["result"]["changes"][kMain].size(), 1u);
  EXPECT_EQ(renamed["result"]["changes"][kPart].size(), 2u);
  // The new name is checked before any edit is given, so a register's name gets an error with the
  // reason. The last request shows that the word under the cursor is checked too: CALL can't be
  // renamed at all.
  params["newName"] = "R7";
  const json refused = s.request("textDocument/rename", params);
  EXPECT_EQ(refused["error"]["code"], -32803);
  EXPECT_EQ(refused["error"]["message"], "R7 is a reserved word (a register)");
  EXPECT_EQ(s.request("textDocument/prepareRename", Session::at(kMain, 1, 3))["error"]["message"],
            "CALL is a reserved word of the assembler");
}

TEST(Server, ListsSymbolsAndCompletes) {
  Session s;
  s.start();
  s.open(kMain, "N EQU 3\nstart: NOP\n");
  s.drain();
  const json symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", kMain}}}})["result"];
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0]["name"], "N");
  EXPECT_EQ(symbols[0]["kind"], 14);
  EXPECT_EQ(symbols[1]["selectionRange"], range(1, 0, 5));
  const json items = s.request("textDocument/completion", Session::at(kMain, 1, 0))["result"]["items"];
  bool has_start = false;
  // Looks for the one label instead of comparing the list, so completions may be added or
  // reordered without breaking the test.
  for (const json& item : items) has_start = has_start || item["label"] == "start";
  EXPECT_TRUE(has_start);
}

// Files on disk: the workspace's main files, files that go away.
class ServerOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("tarnel-lsp-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name; the test's own name keeps
    // the folders of different tests apart.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the server can look for it. An existing file is replaced.
  void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
  std::string uri(const std::string& name) const { return uri_of_path((folder / name).string()); }

  std::filesystem::path folder;
};

TEST_F(ServerOnDisk, AssemblesAnIncludedFileFromItsMainFile) {
  write("one.a51", ".include \"lib.inc\"\n");
  write("two.a51", "X EQU 1\n.include \"lib.inc\"\n");
  write("lib.inc", "  MOV A,#X\n");
  // Only lib.inc is opened in the editor. The server must find one.a51 and two.a51 on disk, under
  // the root it is given, to learn which programs include it.
  Session s({true});
  s.start({{"rootUri", uri("")}});
  s.open(uri("lib.inc"), "  MOV A,#X\n");
  s.drain();
  // one.a51 gives an error that two.a51 does not: it is named.
  EXPECT_EQ(messages_of(s.published(uri("lib.inc")).back()), "0:unknown label (in one.a51);");

  Session chosen({true});
  // With a main file named, relative to the root, lib.inc gets its notes from two.a51 alone. X is
  // defined there, so the complaint from one.a51 disappears and the hover can give its value.
  chosen.start({{"rootUri", uri("")}, {"initializationOptions", {{"mainFile", "two.a51"}}}});
  chosen.open(uri("lib.inc"), "  MOV A,#X\n");
  chosen.drain();
  EXPECT_EQ(messages_of(chosen.published(uri("lib.inc")).back()), "");
  EXPECT_EQ(chosen.request("textDocument/hover", Session::at(uri("lib.inc"), 0, 9))["result"]["contents"]["value"],
            "EQU X = 1\ndefined in two.a51, line 1");
}

TEST_F(ServerOnDisk, ReportsAnIncludedFileThatVanishes) {
  write("main.a51", "  NOP\n.include \"part.inc\"\n");
  write("part.inc", "  RET\n");
  Session s({true});
  s.start({{"rootUri", uri("")}});
  s.open(uri("main.a51"), "  NOP\n.include \"part.inc\"\n");
  s.drain();
  EXPECT_EQ(messages_of(s.published(uri("main.a51")).back()), "");
  // The file goes without any word to the server; the save that follows is what makes it look at
  // the disk again. The old text of part.inc must not linger: its list ends empty, and neither
  // hover nor definition may lead to it.
  std::filesystem::remove(folder / "part.inc");
  s.notify("textDocument/didSave", {{"textDocument", {{"uri", uri("main.a51")}}}});
  s.drain();
  EXPECT_EQ(messages_of(s.published(uri("main.a51")).back()), "1:can't open file part.inc;");
  EXPECT_EQ(s.published(uri("part.inc")).back()["diagnostics"], json::array());
  EXPECT_EQ(s.request("textDocument/hover", Session::at(uri("part.inc"), 0, 3))["result"], nullptr);
  EXPECT_EQ(s.request("textDocument/definition", Session::at(uri("main.a51"), 1, 12))["result"], json::array());
}

TEST_F(ServerOnDisk, AnswersForAMainFileThatVanishes) {
  write("gone.a51", "  NOP\n");
  Session s({true});
  s.start({{"rootUri", uri("")}});
  // Removed after the start and never opened, so each request must cope with a program whose file
  // can't be read: null for the hover, an empty list for the symbols.
  std::filesystem::remove(folder / "gone.a51");
  EXPECT_EQ(s.request("textDocument/hover", Session::at(uri("gone.a51"), 0, 3))["result"], nullptr);
  EXPECT_EQ(s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri("gone.a51")}}}})["result"],
            json::array());
}

// Includes of a device or a FIFO are files that cannot be opened: the
// server never waits on one nor reads it without end; a FIFO named as a
// program is no program of the workspace.
TEST_F(ServerOnDisk, ReadsNoDeviceAndNoFifo) {
  // Opening a FIFO to read waits until something writes to it, and /dev/zero has no end, so a
  // server that tried either would hang here rather than fail an expectation.
  ASSERT_EQ(::mkfifo((folder / "pipe.inc").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "pipe.a51").c_str(), 0600), 0);
  const std::string text = "  NOP\n.include \"/dev/zero\"\n.include \"/dev/urandom\"\n.include \"pipe.inc\"\n";
  write("main.a51", text);
  Session s({true});
  s.start({{"rootUri", uri("")}});
  s.open(uri("main.a51"), text);
  s.drain();
  EXPECT_EQ(messages_of(s.published(uri("main.a51")).back()),
            "1:can't open file /dev/zero;2:can't open file /dev/urandom;3:can't open file pipe.inc;");
  EXPECT_EQ(s.request("textDocument/hover", Session::at(uri("pipe.inc"), 0, 0))["result"], nullptr);
  // The save forces a second look at the same paths, which must refuse them again without waiting.
  s.notify("textDocument/didSave", {{"textDocument", {{"uri", uri("main.a51")}}}});
  s.drain();
  EXPECT_EQ(s.request("textDocument/definition", Session::at(uri("main.a51"), 3, 12))["result"], json::array());
}

// Two programs read one include, which is edited: a request on one of them
// assembles that one alone, and the include's diagnostics wait until the
// other one is assembled from the new text too, so no list under the new
// version holds a note of the old text.
TEST(ServerDiagnostics, OfAVersionComeOnlyFromItsText) {
  // Two workspace programs, or two files that are each their own main file.
  for (const auto& [first, second] :
       {std::pair{"file:///w/m1.a51", "file:///w/m2.a51"}, std::pair{"file:///w/m1.inc", "file:///w/m2.inc"}}) {
    constexpr const char* kInc = "file:///w/inc.inc";
    Session s;
    s.start();
    s.open(kInc, "  NOP\n  FOO\n");
    s.open(first, ".include \"inc.inc\"\n");
    s.open(second, ".include \"inc.inc\"\n");
    s.drain();
    // Makes sure the old text did give a note; otherwise the empty lists expected below would
    // prove nothing.
    ASSERT_NE(messages_of(s.published(kInc).back()), "");
    s.take();
    // Removes the five characters "  FOO", leaving a blank line and a text without errors.
    s.notify("textDocument/didChange", {{"textDocument", {{"uri", kInc}, {"version", 2}}},
                                        {"contentChanges", {{{"range", range(1, 0, 5)}, {"text", ""}}}}});
    // Asked before any drain, so the first program is assembled for the answer while the second
    // still stands on the old text.
    s.request("textDocument/hover", Session::at(first, 0, 2));
    // Publishing nothing at this point is allowed, so the loop may run zero times. What is
    // published must already be free of the old note; the drain afterwards has to bring a list.
    for (const json& published : s.published(kInc)) {
      EXPECT_EQ(published["version"], 2);
      EXPECT_EQ(messages_of(published), "") << first << ": " << published.dump();
    }
    s.drain();
    ASSERT_FALSE(s.published(kInc).empty()) << first;
    EXPECT_EQ(s.published(kInc).back()["version"], 2);
    EXPECT_EQ(messages_of(s.published(kInc).back()), "") << first;
  }
}

// An include that could not be opened, then opened in the editor: the
// program that names it is assembled again, and reads it.
TEST(ServerDiagnostics, FollowAFileThatAppearsInTheEditor) {
  Session s;
  s.start();
  s.open(kMain, "  NOP\n.include \"part.inc\"\n");
  s.drain();
  EXPECT_EQ(messages_of(s.published(kMain).back()), "1:can't open file part.inc;");
  // Opening the file marks main.a51 out of date although it was not touched itself. Its note about
  // the include goes, and the error inside part.inc shows up in part.inc.
  s.open(kPart, "  MOV A,,B\n");
  s.drain();
  EXPECT_EQ(messages_of(s.published(kMain).back()), "");
  EXPECT_EQ(messages_of(s.published(kPart).back()), "0:syntax error;");
}

// Documents with many includes each: finding their main files and
// assembling them once costs work in proportion to the includes, however
// many documents are open.
TEST(ServerWork, GrowsWithTheIncludes) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += ".include \"f" + std::to_string(i) + ".inc\"\n";
  for (const int documents : {1, 2, 4, 8}) {
    Session s;
    s.start();
    for (int d = 0; d < documents; ++d) s.open("file:///w/d" + std::to_string(d) + ".a51", text);
    s.drain();
    // The programs are up to date after the drain, so this hover must be answered from what is
    // there; another assembly would push runs above the number of documents.
    s.request("textDocument/hover", Session::at("file:///w/d0.a51", 0, 2));
    const WorkCount work = s.server().work_count();
    EXPECT_EQ(work.runs, static_cast<std::size_t>(documents)) << documents << " documents";
    // 1001 stands for a document and its 1000 includes, and 4 leaves room for a few passes over
    // them. Going through every document's includes once for each document would cost 8 * 8 * 1001
    // = 64064 steps at 8 documents, above the limit of 32032; at 4 it would just meet the limit,
    // so the largest size is the one that tells.
    EXPECT_LE(work.graph_steps, static_cast<std::size_t>(documents) * 1001 * 4) << documents << " documents";
  }
}

}  // namespace
}  // namespace tarnel::lsp
