// The edit-to-diagnostics path: a publication that keeps diagnostics' texts
// from the one before sends what a fresh server sends for the same text, and
// a program handed the checker's tokens places its notes as one that reads
// the tokens itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check.h"
#include "lsp/fixture.h"
#include "lsp/session.h"

namespace tarnel::lsp {
namespace {

using json = nlohmann::json;
using testing::Session;

constexpr const char* kMain = "file:///w/main.a51";

json range(int line, int start, int end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

// The diagnostics a server that never published before sends for `text`.
// A client that shows related places, in `encoding`.
json capabilities(const std::string& encoding) {
  return {{"capabilities",
           {{"general", {{"positionEncodings", {encoding}}}},
            {"textDocument", {{"publishDiagnostics", {{"relatedInformation", true}}}}}}}};
}

json fresh(const std::string& text, const std::string& encoding) {
  Session s;
  s.start(capabilities(encoding));
  s.open(kMain, text);
  s.drain();
  const auto published = s.published(kMain);
  return published.empty() ? json() : published.back()["diagnostics"];
}

struct EditCase {
  const char* name;
  const char* text;  // the first text
  // The edits, each a line, its byte range and the new text; each keeps the
  // line's number of lines.
  struct Edit {
    int line, start, end;
    const char* text;
  };
  std::vector<Edit> edits;
};

class PublishedAfterEdits : public ::testing::TestWithParam<std::tuple<EditCase, const char*>> {};

// After every edit, the diagnostics equal a fresh server's for the text.
TEST_P(PublishedAfterEdits, AreTheFreshServersForTheSameText) {
  const auto& [c, encoding] = GetParam();
  Session s;
  s.start(capabilities(encoding));
  std::string text = c.text;
  s.open(kMain, text);
  s.drain();
  int version = 1;
  for (const EditCase::Edit& e : c.edits) {
    // The edit as the client sends it: the range in the negotiated units
    // of the text before it (these lines' edited bytes hold ASCII alone
    // before the range's end, but for the cases that say so in their text).
    std::size_t at = 0;
    for (int n = 0; n < e.line; ++n) at = text.find('\n', at) + 1;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    auto units = [&](int bytes) {
      if (std::string(encoding) == "utf-8") return bytes;
      int count = 0;
      for (int i = 0; i < bytes; ++i) count += (static_cast<unsigned char>(line[static_cast<std::size_t>(i)]) & 0xC0) != 0x80;
      return count;
    };
    s.take();
    s.notify("textDocument/didChange", {{"textDocument", {{"uri", kMain}, {"version", ++version}}},
                                        {"contentChanges", {{{"range", range(e.line, units(e.start), units(e.end))},
                                                             {"text", e.text}}}}});
    text.replace(at + static_cast<std::size_t>(e.start), static_cast<std::size_t>(e.end - e.start), e.text);
    s.drain();
    const auto published = s.published(kMain);
    ASSERT_FALSE(published.empty()) << "edit " << version;
    EXPECT_EQ(published.back()["diagnostics"], fresh(text, encoding)) << "edit " << version << ":\n" << text;
  }
}

const EditCase kEditCases[] = {
    // 'é' (two bytes, one UTF-16 unit) for "ab": the warning on 300 keeps
    // its bytes, not its characters.
    {"same_bytes_other_characters",
     "  DB 'é',300\n  MOV A,#FFh\n",
     {{0, 6, 8, "ab"}, {0, 6, 8, "é"}}},
    // An edit on another line: the first line's notes come back unchanged.
    {"edit_elsewhere", "  MOV A,#300\n  NOP\n  MOV A,#FFh\n", {{1, 0, 0, " "}, {1, 0, 1, ""}, {2, 2, 5, "ADD"}}},
    // The same place, another message, then another severity.
    {"same_place_other_message",
     "  MOV A,#300\n",
     {{0, 10, 11, "1"}, {0, 9, 10, "7"}, {0, 2, 5, "MOV"}, {0, 7, 8, ","}}},
    // A note that moves to where another was.
    {"notes_trade_places", "  MOV A,#300\n  MOV A,#301\n", {{0, 10, 11, "1"}, {1, 10, 11, "0"}}},
    // A code and a related place (the first definition) that go and come back,
    // and a first definition that moves along its line.
    {"related_place_goes_and_comes",
     "lp: NOP\nlp: NOP\n",
     {{0, 0, 2, "cd"}, {0, 0, 2, "lp"}, {0, 0, 0, " "}, {1, 3, 4, "  "}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PublishedAfterEdits,
                         ::testing::Combine(::testing::ValuesIn(kEditCases), ::testing::Values("utf-16", "utf-8")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  (std::string(std::get<1>(info.param)) == "utf-8" ? "utf8" : "utf16");
                         });

// A program handed the tokens the checker read gives the notes of one that
// reads them itself.
class NotesWithTheCheckersTokens : public ::testing::TestWithParam<const char*> {};

TEST_P(NotesWithTheCheckersTokens, AreThoseOfAProgramThatReadsItsOwn) {
  const testing::Fixture fixture = testing::parse_fixture(GetParam());
  face::Request request = face::request_for(fixture.main);
  request.sources.folder = testing::kFolder;
  request.sources.texts = fixture.texts;
  request.sources.disk = false;
  const face::Result result = face::assemble(request);
  check::Checked checked = check::check_keeping_tokens(result);
  const std::vector<check::Finding> findings = check::check(result);
  ASSERT_EQ(checked.findings.size(), findings.size());
  const Program own(fixture.main, result, findings);
  const Program handed(fixture.main, result, checked.findings, std::move(checked.tokens));
  const std::vector<Note> expected = own.notes(), got = handed.notes();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].place, expected[i].place) << got[i].message;
    EXPECT_EQ(got[i].message, expected[i].message);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, NotesWithTheCheckersTokens,
                         ::testing::Values(
                             // strings, a block comment over lines, a long number, an EQU name
                             "=== main.a51\nSIZE EQU 8+2\n  MOV A,#SIZE*2 { a\n comment } MOV A,#300\n  DB 'a\tb',70000\n",
                             // an include: each file's tokens by its own index
                             "=== main.a51\n  MOV A,#300\n.include \"part.inc\"\n  SJMP $\n=== part.inc\n  MOV A,#FFh\n"
                             "  ADD A,#999\n  DB 1 'x' ; c\n  MOV A, ; c\n  MOV A,,B\n",
                             // a file included twice
                             "=== main.a51\n.include \"p.inc\"\n.include \"p.inc\"\n=== p.inc\nx: MOV A,#300\n",
                             // errors at the line's start and past its code
                             "=== main.a51\n  MOV A,,B ; x\n  FOO\n  SJMP nowhere\n"));

}  // namespace
}  // namespace tarnel::lsp
