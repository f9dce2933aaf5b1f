// The workspace as one: renames and references over every program that
// reads a file, an include's notes from each of them, files changed on
// disk, workspace symbols, and the disk's own bytes behind a buffer that
// shows them decoded. Through the server's messages, on files on disk.
#include "lsp/across.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/check.h"
#include "driver/face.h"
#include "lsp/disk_text.h"
#include "lsp/session.h"
#include "lsp/uri.h"
#include "support/scratch.h"

namespace tarnel::lsp {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::Session;

// Names without the extension: they build both the source's file name and the folder of the golden
// case.
const char* const kExamples[] = {"arith", "blink", "clock", "hello", "sort", "tables"};

// The bytes of a golden case's image, from its .hex listing of them.
std::string golden_image(const std::string& example) {
  // For "blink" this reads tests/golden/cases/example_blink/out/blink.bin.hex.
  std::istringstream in(tests::read_file(fs::path(TARNEL_SOURCE_DIR) / "tests/golden/cases" / ("example_" + example) /
                                         "out" / (example + ".bin.hex")));
  std::string image, line;
  while (std::getline(in, line)) {
    // Text from a '#' on is cut off; with no '#', find gives npos and substr keeps the whole line.
    // Each remaining word is one byte in hexadecimal.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string byte;
    while (words >> byte) image += static_cast<char>(std::stoi(byte, nullptr, 16));
  }
  return image;
}

// Assembles straight from the folder on disk, without the server, so it sees the edits once
// `apply` has written them.
std::string image_of(const fs::path& folder, const std::string& example) {
  face::Request request = face::request_for(example + ".a51");
  request.sources.folder = folder.string();
  return face::assemble(request).image;
}

// Byte offset of a position in a text of ASCII lines.
std::size_t offset_of(const std::string& text, const json& position) {
  std::size_t at = 0;
  for (int line = 0; line < position["line"].get<int>(); ++line) at = text.find('\n', at) + 1;
  return at + position["character"].get<std::size_t>();
}

// Applies a WorkspaceEdit's changes to the files on disk.
void apply(const json& changes) {
  for (const auto& [uri, edits] : changes.items()) {
    const std::string path = *path_of_uri(uri);
    std::string text = tests::read_file(path);
    std::vector<json> sorted(edits.begin(), edits.end());
    // Edits are applied from the end of the text to its start. Their ranges refer to the text
    // before any edit, and a replacement of another length would shift the offsets of those behind
    // it.
    std::sort(sorted.begin(), sorted.end(), [&](const json& a, const json& b) {
      return offset_of(text, a["range"]["start"]) > offset_of(text, b["range"]["start"]);
    });
    for (const json& edit : sorted) {
      const std::size_t begin = offset_of(text, edit["range"]["start"]);
      text.replace(begin, offset_of(text, edit["range"]["end"]) - begin, edit["newText"].get<std::string>());
    }
    // Binary mode keeps the newlines as they are, and the temporary stream is closed at the end of
    // the statement, before anyone reads the file again.
    std::ofstream(path, std::ios::binary) << text;
  }
}

// The first line of `text` that holds `word` as code (not behind a ';'),
// and the word's column there.
std::pair<int, int> place_of(const std::string& text, const std::string& word) {
  // Lines and columns count from 0, and {-1, -1} means not found. The search is for plain text, so
  // the word also matches inside a longer name, and just the first match on a line is looked at.
  std::istringstream in(text);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    const std::size_t at = line.find(word);
    if (at != std::string::npos && line.substr(0, at).find(';') == std::string::npos) return {n, static_cast<int>(at)};
  }
  return {-1, -1};
}

// A session over a scratch folder, the workspace's root.
class OnDisk : public ::testing::Test {
 protected:
  void start(json capabilities = json::object()) {
    session.start({{"rootUri", uri_of_path(folder.path().string())}, {"capabilities", std::move(capabilities)}});
  }
  std::string uri(const std::string& name) const { return uri_of_path((folder.path() / name).string()); }
  void open(const std::string& name) {
    session.open(uri(name), folder.read(name));
    session.drain();
  }
  // Looks for the word in the file on disk, so the buffer must still match it. The request points
  // one column into the name, to its second character.
  json rename(const std::string& name, const std::string& word, const std::string& new_name) {
    const auto [line, column] = place_of(folder.read(name), word);
    json params = Session::at(uri(name), line, column + 1);
    params["newName"] = new_name;
    return session.request("textDocument/rename", params);
  }

  // Declared before the session, so it is destroyed after it and the files outlast the server that
  // reads them.
  tests::ScratchFolder folder;
  Session session{{true}};
};

// Every example in a scratch folder; a shared name renamed from one file.
struct SharedName {
  const char* opened;  // the file the rename starts in
  const char* name;
};

// GoogleTest finds this by argument lookup and shows the file and name when a case fails, instead
// of the struct's raw bytes.
void PrintTo(const SharedName& s, std::ostream* out) { *out << s.opened << " " << s.name; }

class RenameInTheExamples : public OnDisk, public ::testing::WithParamInterface<SharedName> {};

// Names do not reach the image, so a complete rename leaves its bytes alone, while a missed use
// would leave an undefined name behind. Comparing every example with its golden image shows both.
TEST_P(RenameInTheExamples, LeavesEveryExampleAssemblingToItsGoldenImage) {
  const fs::path examples = fs::path(TARNEL_SOURCE_DIR) / "examples";
  // The rename works on copies; the examples in the source tree stay untouched.
  for (const auto& entry : fs::directory_iterator(examples))
    folder.write(entry.path().filename(), tests::read_file(entry.path()));
  start();
  open(GetParam().opened);
  const json renamed = rename(GetParam().opened, GetParam().name, "Renamed_Name");
  ASSERT_TRUE(renamed.contains("result")) << renamed.dump();
  const json& changes = renamed["result"]["changes"];
  apply(changes);
  for (const char* example : kExamples) {
    const std::string source = example + std::string(".a51");
    // Looked up in the source tree, because the scratch copy has the new name by now. The check
    // below works both ways: a program that uses the name must get edits, and one that does not
    // must get none.
    const bool uses = place_of(tests::read_file(examples / source), GetParam().name).first >= 0;
    EXPECT_EQ(changes.contains(uri(source)), uses) << source;
    EXPECT_EQ(image_of(folder.path(), example), golden_image(example)) << example;
  }
}

// The renames start from programs as well as from the include that they share. The case names come
// out like "STACK_BASE_from_clock"; stem() drops the extension, since a dot is not allowed in a
// GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Lsp, RenameInTheExamples,
                         ::testing::Values(SharedName{"clock.a51", "STACK_BASE"}, SharedName{"board.inc", "STACK_BASE"},
                                           SharedName{"board.inc", "TICK_RELOAD"}, SharedName{"blink.a51", "LED_PIN"},
                                           SharedName{"hello.a51", "BAUD_9600"}, SharedName{"board.inc", "BANK_1"}),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_from_" + fs::path(info.param.opened).stem().string();
                         });

// one.a51 and two.a51 read lib.inc; two.a51 has a label of its own.
class TwoPrograms : public OnDisk {
 protected:
  void SetUp() override {
    folder.write("lib.inc", "LIMIT EQU 10\n");
    folder.write("one.a51", ".include \"lib.inc\"\n  MOV A,#LIMIT\n");
    folder.write("two.a51", ".include \"lib.inc\"\ntaken: MOV R0,#LIMIT\n  SJMP taken\n");
  }
};

TEST_F(TwoPrograms, RefusesARenameThatBreaksAnotherProgramNamingIt) {
  start();
  open("one.a51");
  // In one.a51 the name `taken` is free, so the refusal can come just from two.a51, which is not
  // open. It is not the program the request came from, hence the added "(in two.a51)".
  const json refused = rename("one.a51", "LIMIT", "taken");
  EXPECT_EQ(refused["error"]["message"], "taken is already a label, defined in two.a51, line 2 (in two.a51)");
  // The refused rename changed nothing, so the same session can go on to rename with a name that
  // is free in both.
  const json renamed = rename("one.a51", "LIMIT", "MOST");
  EXPECT_EQ(renamed["result"]["changes"].size(), 3u);                  // lib.inc, one.a51 and two.a51
  EXPECT_EQ(renamed["result"]["changes"][uri("lib.inc")].size(), 1u);  // once, though both programs read it
}

TEST_F(TwoPrograms, FindsReferencesInEveryProgramEachOnce) {
  start();
  open("two.a51");
  // Column 17 is the M of LIMIT in "taken: MOV R0,#LIMIT", where the name starts at 15.
  const json found = session.request("textDocument/references", Session::at(uri("two.a51"), 1, 17))["result"];
  std::vector<std::string> where;
  for (const json& location : found)
    where.push_back(fs::path(*path_of_uri(location["uri"].get<std::string>())).filename().string() + ":" +
                    std::to_string(location["range"]["start"]["line"].get<int>()));
  // Sorted so that the comparison does not depend on the order of the answers. The definition,
  // lib.inc:0, is expected among them, once.
  std::sort(where.begin(), where.end());
  EXPECT_EQ(where, (std::vector<std::string>{"lib.inc:0", "one.a51:1", "two.a51:1"}));
}

TEST_F(TwoPrograms, GiveAnOpenIncludeTheirNotesNamingThoseThatDiffer) {
  // 300 does not fit a byte in either run, so that note names no program. `taken` is defined in
  // two.a51, so the jump fails in one.a51 alone.
  folder.write("lib.inc", "LIMIT EQU 10\n  MOV A,#300\n  LJMP taken\n");
  start();
  open("lib.inc");
  const auto published = session.published(uri("lib.inc"));
  ASSERT_FALSE(published.empty());
  std::vector<std::string> messages;
  // Published diagnostics replace the earlier ones for the same file, so the last message is the
  // one that counts.
  for (const json& d : published.back()["diagnostics"]) messages.push_back(d["message"]);
  ASSERT_EQ(messages.size(), 2u) << published.back().dump();
  EXPECT_EQ(messages[0].find("(in"), std::string::npos);  // the byte that does not fit: in both
  EXPECT_EQ(messages[1], "unknown label (in one.a51)");
}

TEST_F(TwoPrograms, ListWorkspaceSymbolsEachOnceMatchingTheQuery) {
  start();
  open("one.a51");
  // The empty query matches every name. `taken` must come from two.a51, which is not open, and
  // LIMIT appears once though both programs read lib.inc.
  const json all = session.request("workspace/symbol", {{"query", ""}})["result"];
  std::vector<std::string> names;
  for (const json& symbol : all) names.push_back(symbol["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"LIMIT", "taken"}));
  // t, k and n stand in that order in "taken"; in "LIMIT" nothing follows the T, so it drops out.
  const json some = session.request("workspace/symbol", {{"query", "tkn"}})["result"];
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0]["location"]["uri"], uri("two.a51"));
  EXPECT_EQ(some[0]["location"]["range"]["start"]["line"], 1);
  EXPECT_TRUE(session.request("workspace/symbol", {{"query", "xyz"}})["result"].empty());
}

TEST_F(TwoPrograms, RegisterFileWatchersAndFollowAnIncludeChangedOnDisk) {
  start({{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}});
  bool registered = false;
  // Replies have no "method"; value() gives "" for them, and the && then stops before the
  // registrations are touched.
  for (const json& m : session.sent)
    registered = registered || (m.value("method", "") == "client/registerCapability" &&
                                m["params"]["registrations"][0]["method"] == "workspace/didChangeWatchedFiles");
  EXPECT_TRUE(registered);
  open("one.a51");
  EXPECT_EQ(session.request("textDocument/hover", Session::at(uri("one.a51"), 1, 10))["result"]["contents"]["value"],
            "EQU LIMIT = 10\ndefined in lib.inc, line 1");
  folder.write("lib.inc", "LIMIT EQU 12\n");  // a checkout
  // Type 2 is "changed" in the Language Server Protocol. No buffer is edited here, so the new
  // value can come just from reading lib.inc again.
  session.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri("lib.inc")}, {"type", 2}}}}});
  session.drain();
  EXPECT_EQ(session.request("textDocument/hover", Session::at(uri("one.a51"), 1, 10))["result"]["contents"]["value"],
            "EQU LIMIT = 12\ndefined in lib.inc, line 1");
  // With the definition gone, the use in one.a51 has to draw a note, though one.a51 itself has not
  // changed.
  folder.write("lib.inc", "");  // LIMIT is gone
  session.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri("lib.inc")}, {"type", 2}}}}});
  session.drain();
  const auto published = session.published(uri("one.a51"));
  ASSERT_FALSE(published.empty());
  EXPECT_FALSE(published.back()["diagnostics"].empty());
}

TEST_F(TwoPrograms, ReadAnUnopenedIncludeAgainOnTheSaveOfAnyFile) {
  start();  // a client that watches no files
  open("one.a51");
  folder.write("lib.inc", "LIMIT EQU 7\n");
  // The save names one.a51 while the changed file is lib.inc, and the hover must still show the
  // new value.
  session.notify("textDocument/didSave", {{"textDocument", {{"uri", uri("one.a51")}}}});
  session.drain();
  EXPECT_EQ(session.request("textDocument/hover", Session::at(uri("one.a51"), 1, 10))["result"]["contents"]["value"],
            "EQU LIMIT = 7\ndefined in lib.inc, line 1");
  // The client did not offer dynamic registration, so the server must not ask it for file
  // watchers.
  for (const json& m : session.sent) EXPECT_NE(m.value("method", ""), "client/registerCapability");
}

// Path and columns are fixed, so two such notes differ by line, severity and message alone, the
// parts the tests vary.
Note note_at(int line, Severity severity, const char* message) {
  Note note;
  note.place.path = "/w/lib.inc";
  note.place.at = {line, 0, 3};
  note.severity = severity;
  note.message = message;
  return note;
}

TEST(MergedNotes, NameTheProgramsThatGiveANoteWhenNotAllDo) {
  const Note shared = note_at(0, Severity::error, "syntax error");
  const Note own = note_at(1, Severity::warning, "odd");
  std::vector<Given> given;
  // The program pointer may be null because merge_notes just copies it. All five give `shared`;
  // the next line adds `own` to the first four.
  for (const char* name : {"a.a51", "b.a51", "c.a51", "d.a51", "e.a51"}) given.push_back({nullptr, name, {&shared}});
  for (int i = 0; i < 4; ++i) given[static_cast<std::size_t>(i)].notes.push_back(&own);
  auto merged = merge_notes(given);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].programs, "");
  // Four of five programs give the note: three are named and the fourth is counted.
  EXPECT_EQ(merged[1].programs, "(in a.a51, b.a51, c.a51 and 1 more)");
  // Leaves a, b and c, and then takes `own` from c, so two of three give it. `shared` is still met
  // first, which keeps `own` at index 1.
  given.resize(3);
  given[2].notes.pop_back();
  EXPECT_EQ(merge_notes(given)[1].programs, "(in a.a51 and b.a51)");
}

TEST(SymbolQuery, IsTheNamesLettersInOrderInAnyCase) {
  EXPECT_TRUE(symbol_matches("", "STACK_BASE"));
  EXPECT_TRUE(symbol_matches("stack", "STACK_BASE"));
  EXPECT_TRUE(symbol_matches("sb", "STACK_BASE"));
  // The one E of STACK_BASE is its last letter, so no B can follow it. In the next line the
  // query's final X is left over.
  EXPECT_FALSE(symbol_matches("eb", "STACK_BASE"));
  EXPECT_FALSE(symbol_matches("STACK_BASEX", "STACK_BASE"));
}

// ---------------------------------------------------------------------------
// The disk's bytes behind an unmodified buffer.

struct Shown1 {
  const char* name;
  // What is on the disk; `text` below is what the editor's buffer holds for it, in UTF-8.
  std::string bytes;
  Shown shown;
  std::string text;
};

void PrintTo(const Shown1& s, std::ostream* out) { *out << s.name; }

class ShownText : public ::testing::TestWithParam<Shown1> {};

TEST_P(ShownText, IsWhatAnEditorShowsForTheBytes) {
  EXPECT_EQ(shown_as(GetParam().bytes), GetParam().shown);
  // Takes the expected kind, not the one shown_as found, so this check stands by itself when the
  // first fails.
  EXPECT_EQ(shown_text(GetParam().bytes, GetParam().shown), GetParam().text);
}

// A lone E4 or a cut C3 is not valid UTF-8, so the text is read as Latin-1, where E4 becomes C3
// A4. When that happens behind a byte order mark, the mark's three bytes are decoded as Latin-1
// characters too.
INSTANTIATE_TEST_SUITE_P(Lsp, ShownText,
                         ::testing::Values(Shown1{"ascii", "  NOP\n", Shown::as_is, "  NOP\n"},
                                           Shown1{"utf8", "; \xC3\xA4\n", Shown::as_is, "; \xC3\xA4\n"},
                                           Shown1{"bom", "\xEF\xBB\xBF  NOP\n", Shown::without_bom, "  NOP\n"},
                                           Shown1{"latin1", "  DB '\xE4'\n", Shown::latin1, "  DB '\xC3\xA4'\n"},
                                           Shown1{"bom_then_latin1", "\xEF\xBB\xBF\xE4", Shown::latin1,
                                                  "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA4"},
                                           Shown1{"cut_utf8", "\xC3", Shown::latin1, "\xC3\x83"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskColumns, CountTheEditorsCharacters) {
  // Three bytes on disk, shown as "ääX". In UTF-8 the buffer spends two units on each ä, so
  // character 4 is disk byte 2; in UTF-16 each ä is one unit and the columns agree.
  const std::string latin1 = "\xE4\xE4X";
  EXPECT_EQ(disk_column(latin1, false, 4, Encoding::utf8, Shown::latin1), 2);
  EXPECT_EQ(shown_character(latin1, false, 2, Encoding::utf8, Shown::latin1), 4);
  EXPECT_EQ(disk_column(latin1, false, 2, Encoding::utf16, Shown::latin1), 2);
  EXPECT_EQ(shown_character(latin1, false, 3, Encoding::utf16, Shown::latin1), 3);
  const std::string bom = "\xEF\xBB\xBF  NOP";
  // The mark takes three bytes that the buffer does not show: character 2 is disk byte 2 + 3 = 5.
  // A disk column inside the mark, such as 1, becomes character 0.
  EXPECT_EQ(disk_column(bom, true, 2, Encoding::utf16, Shown::without_bom), 5);
  EXPECT_EQ(shown_character(bom, true, 5, Encoding::utf8, Shown::without_bom), 2);
  EXPECT_EQ(shown_character(bom, true, 1, Encoding::utf8, Shown::without_bom), 0);
  EXPECT_EQ(disk_column("  NOP", false, 2, Encoding::utf16, Shown::without_bom), 2);  // not the first line
  // A character past the end of the line stops at the line's length, 3.
  EXPECT_EQ(disk_column(latin1, false, 99, Encoding::utf8, Shown::latin1), 3);
}

// The parameter is the position encoding that the client and server settle on; the same files then
// give different columns.
class DiskBytes : public OnDisk, public ::testing::WithParamInterface<const char*> {
 protected:
  json hover(const std::string& name, int line, int character) {
    return session.request("textDocument/hover", Session::at(uri(name), line, character))["result"];
  }
};

TEST_P(DiskBytes, OfALatin1FileAreAssembledWhileTheBufferIsUnmodified) {
  const bool utf8 = std::string(GetParam()) == "utf8";
  folder.write("text.a51", "  DB '\xE4'\n  DB '\xE4', 300, low\nlow: NOP\n");
  // Without an offer of encodings the protocol's default, UTF-16, holds.
  start(utf8 ? json{{"general", {{"positionEncodings", {"utf-8"}}}}} : json::object());
  // Sent directly and not through `open`, which would pass on the raw disk bytes; an editor sends
  // the decoded text, with ä as C3 A4.
  session.open(uri("text.a51"), "  DB '\xC3\xA4'\n  DB '\xC3\xA4', 300, low\nlow: NOP\n");
  session.drain();
  // The single byte E4 shows that the disk's bytes were assembled; the buffer's text would give C3
  // A4.
  EXPECT_EQ(hover("text.a51", 0, 2)["contents"]["value"].get<std::string>().substr(0, 8), "0000: E4");
  // The warning on 300 is at the buffer's column, past the two bytes of ä in UTF-8.
  const auto published = session.published(uri("text.a51"));
  ASSERT_FALSE(published.empty());
  const json& diagnostics = published.back()["diagnostics"];
  // In "  DB 'ä', 300, low" the 300 starts at character 10 in UTF-16, and one later in UTF-8,
  // where ä counts twice.
  const int at = utf8 ? 11 : 10;
  bool found = false;
  for (const json& d : diagnostics) found = found || d["range"]["start"] == json{{"line", 1}, {"character", at}};
  EXPECT_TRUE(found) << diagnostics.dump();
  // A position past the ä is the disk's byte there, and back.
  const json uses = session.request("textDocument/references", Session::at(uri("text.a51"), 1, at + 6))["result"];
  ASSERT_EQ(uses.size(), 2u) << uses.dump();
  EXPECT_EQ(uses[0]["range"],
            json({{"start", {{"line", 1}, {"character", at + 5}}}, {"end", {{"line", 1}, {"character", at + 8}}}}));
  // Modified, the buffer is assembled from its text, ä as its two UTF-8 bytes.
  session.notify("textDocument/didChange", {{"textDocument", {{"uri", uri("text.a51")}, {"version", 2}}},
                                            {"contentChanges", {{{"text", "  DB '\xC3\xA4'\n"}}}}});
  session.drain();
  EXPECT_EQ(hover("text.a51", 0, 2)["contents"]["value"].get<std::string>().substr(0, 11), "0000: C3 A4");
}

TEST_P(DiskBytes, OfAnUnopenedLatin1IncludeGivePlacesInTheCharactersItWillShow) {
  const bool utf8 = std::string(GetParam()) == "utf8";
  // The include is never opened, so its columns must be worked out from the disk's bytes. The two
  // E4 on the first line must not shift anything on the second.
  folder.write("lat.inc", "; \xE4\xE4\n  DB '\xE4', low\n");
  folder.write("main.a51", ".include \"lat.inc\"\nlow: NOP\n");
  start(utf8 ? json{{"general", {{"positionEncodings", {"utf-8"}}}}} : json::object());
  open("main.a51");
  const json uses = session.request("textDocument/references", Session::at(uri("main.a51"), 1, 1))["result"];
  ASSERT_EQ(uses.size(), 2u) << uses.dump();
  const int at = utf8 ? 11 : 10;  // "  DB 'ä', " before it
  // Picks the include's place from either position, so the order of the answers does not matter.
  const json& in_include = uses[0]["uri"] == uri("lat.inc") ? uses[0] : uses[1];
  EXPECT_EQ(in_include["uri"], uri("lat.inc"));
  EXPECT_EQ(in_include["range"],
            json({{"start", {{"line", 1}, {"character", at}}}, {"end", {{"line", 1}, {"character", at + 3}}}}));
}

INSTANTIATE_TEST_SUITE_P(Lsp, DiskBytes, ::testing::Values("utf16", "utf8"),
                         [](const auto& info) { return std::string(info.param); });

// The checker's findings on the disk's bytes, as tarnel-lint gives them.
std::vector<std::string> lint_messages(const fs::path& folder, const std::string& main) {
  face::Request request = face::request_for(main);
  request.sources.folder = folder.string();
  request.sources.regular_only = true;
  std::vector<std::string> messages;
  // A Finding counts lines from 1 and the protocol from 0; subtracting 1 lets the two lists be
  // compared as text.
  for (const check::Finding& f : check::check(face::assemble(request), request.sources))
    messages.push_back(std::to_string(f.line - 1) + ":" + f.message);
  return messages;
}

TEST_F(OnDisk, AssemblesAFileWithAByteOrderMarkAsTarnelDoes) {
  folder.write("bom.a51", "\xEF\xBB\xBF  MOV A,#300\n  NOP\n");
  start();
  // The buffer lacks the mark that the file has, as an editor shows it.
  session.open(uri("bom.a51"), "  MOV A,#300\n  NOP\n");
  session.drain();
  const auto published = session.published(uri("bom.a51"));
  ASSERT_FALSE(published.empty());
  std::vector<std::string> messages;
  for (const json& d : published.back()["diagnostics"]) {
    messages.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" + d["message"].get<std::string>());
    EXPECT_GE(d["range"]["start"]["character"].get<int>(), 0);
    // "  MOV A,#300" is 12 characters long. A column still counted with the mark's three bytes
    // could reach 15 and lie outside the line.
    EXPECT_LE(d["range"]["end"]["character"].get<int>(), 12);  // in the buffer's line, which has no mark
  }
  // Compares line, message and order with the checker's own run on the same file.
  EXPECT_EQ(messages, lint_messages(folder.path(), "bom.a51"));
  // The mark shifts the first line alone, so NOP on the second must still start at character 2.
  EXPECT_EQ(
      session.request("textDocument/hover", Session::at(uri("bom.a51"), 1, 2))["result"]["range"]["start"]["character"],
      2);
}

}  // namespace
}  // namespace tarnel::lsp
