// The protocol's edge: columns in UTF-16 units and UTF-8 bytes, file URIs,
// edits of open documents, and the framing of messages.
#include <gtest/gtest.h>

#include "lsp/documents.h"
#include "lsp/json_rpc.h"
#include "lsp/positions.h"
#include "lsp/uri.h"

namespace tarnel::lsp {
namespace {

struct Column {
  const char* line;
  int byte;
  int utf16;
};

// "é" is two bytes and one unit, "→" three bytes and one unit, "𝄞" four
// bytes and two units; a stray byte is one byte and one unit.
class Columns : public ::testing::TestWithParam<Column> {};

TEST_P(Columns, TurnBytesIntoUnitsAndBack) {
  const Column& c = GetParam();
  EXPECT_EQ(character_of(c.line, c.byte, Encoding::utf16), c.utf16);
  EXPECT_EQ(byte_column(c.line, c.utf16, Encoding::utf16), c.byte);
  // With UTF-8 the protocol's column is the byte offset itself, so both conversions must hand it
  // back unchanged, stray bytes included.
  EXPECT_EQ(character_of(c.line, c.byte, Encoding::utf8), c.byte);
  EXPECT_EQ(byte_column(c.line, c.byte, Encoding::utf8), c.byte);
}

// In the "caf" case the x is at byte 8 but unit 7, as the é before it takes two bytes. After the
// four-byte character, byte 5 is unit 3. A C3h without its continuation byte counts as one stray
// byte. E0 80 80 has the shape of a three-byte sequence but is overlong, so its bytes count one by
// one.
INSTANTIATE_TEST_SUITE_P(Positions, Columns,
                         ::testing::Values(Column{"loop: NOP", 6, 6}, Column{"; caf\xC3\xA9 x", 8, 7},
                                           Column{"\xE2\x86\x92 x", 4, 2}, Column{"\xF0\x9D\x84\x9E x", 5, 3},
                                           Column{"\xFF\xFE x", 3, 3}, Column{"\xC3 x", 2, 2},
                                           Column{"\xE0\x80\x80x", 3, 3}, Column{"", 0, 0}));

TEST(Positions, ClampToTheLineAndKeepSequencesWhole) {
  EXPECT_EQ(byte_column("NOP", 10, Encoding::utf16), 3);
  EXPECT_EQ(byte_column("NOP", -4, Encoding::utf16), 0);
  EXPECT_EQ(character_of("NOP", 10, Encoding::utf16), 3);
  EXPECT_EQ(byte_column("\xF0\x9D\x84\x9Ex", 1, Encoding::utf16), 0);  // inside the pair: its start
  EXPECT_EQ(character_of("\xC3\xA9x", 1, Encoding::utf16), 1);         // inside the sequence: counted whole
}

struct UriCase {
  const char* uri;
  const char* path;  // "" for none
};

class Uris : public ::testing::TestWithParam<UriCase> {};

TEST_P(Uris, NameFiles) {
  const auto path = path_of_uri(GetParam().uri);
  EXPECT_EQ(path.value_or(""), GetParam().path);
}

// The scheme may be in capitals and the host empty or localhost; the host "server" gives no path.
// Dot parts are resolved, so /w/./a/../x.a51 becomes /w/x.a51, and query and fragment are dropped.
// An escape that is cut short or not hexadecimal, or a %00, makes the whole URI fail; it is not
// kept as plain text.
INSTANTIATE_TEST_SUITE_P(Protocol, Uris,
                         ::testing::Values(UriCase{"file:///w/main.a51", "/w/main.a51"},
                                           UriCase{"file:///w/my%20prog.a51", "/w/my prog.a51"},
                                           UriCase{"FILE:///w/x.a51", "/w/x.a51"},
                                           UriCase{"file://localhost/w/x.a51", "/w/x.a51"},
                                           UriCase{"file:///w/./a/../x.a51", "/w/x.a51"},
                                           UriCase{"file:///w/caf%C3%A9.a51", "/w/caf\xC3\xA9.a51"},
                                           UriCase{"file:///w/x.a51?query#part", "/w/x.a51"},
                                           UriCase{"file://server/w/x.a51", ""}, UriCase{"untitled:Untitled-1", ""},
                                           UriCase{"file:///w/bad%2", ""}, UriCase{"file:///w/bad%zz", ""},
                                           UriCase{"file:///w/nul%00", ""}, UriCase{"file:", ""}, UriCase{"", ""}));

TEST(Uris, OfPathsComeBackAsThePath) {
  // These paths hold characters with a meaning of their own in a URI: left as they are, "#1.a51"
  // would be read as a fragment and "%x" as a broken escape. The round trip works only if
  // uri_of_path escapes them.
  for (const char* path : {"/w/main.a51", "/w/my prog#1.a51", "/w/caf\xC3\xA9/%x.a51", "/"}) {
    EXPECT_EQ(path_of_uri(uri_of_path(path)).value_or(""), path);
  }
  EXPECT_EQ(uri_of_path("/w/my prog.a51"), "file:///w/my%20prog.a51");
}

struct EditCase {
  const char* name;
  const char* before;
  Position start, end;
  const char* text;
  const char* after;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, ReplaceTheRangeInUtf16Units) {
  const EditCase& c = GetParam();
  Documents documents;
  documents.open({"file:///w/m.a51", "/w/m.a51", 1, c.before});
  const Change change{std::make_pair(c.start, c.end), c.text};
  ASSERT_TRUE(documents.change("file:///w/m.a51", 2, &change, 1, Encoding::utf16));
  EXPECT_EQ(documents.by_uri("file:///w/m.a51")->text, c.after);
  EXPECT_EQ(documents.by_path("/w/m.a51")->version, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Edits,
    ::testing::Values(
        EditCase{"insert", "NOP\nRET\n", {1, 0}, {1, 0}, "  ", "NOP\n  RET\n"},
        EditCase{"across_lines", "NOP\nRET\nNOP\n", {0, 2}, {2, 1}, "X", "NOXOP\n"},
        EditCase{"after_a_wide_character", "; \xC3\xA9t\xC3\xA9\nx", {0, 3}, {0, 4}, "", "; \xC3\xA9\xC3\xA9\nx"},
        EditCase{"crlf_line_end_not_counted", "NOP\r\nRET", {0, 9}, {1, 0}, "", "NOPRET"},
        EditCase{"past_the_end", "NOP", {5, 0}, {9, 9}, "\nRET", "NOP\nRET"},
        EditCase{"end_before_start", "ABCD", {0, 3}, {0, 1}, "-", "A-D"},
        EditCase{"negative", "ABCD", {-1, -5}, {0, 1}, "x", "xBCD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits one after another, above and below the last one, several in one
// change, across lines and past the end: each walk that starts where the
// last edit left off gives the text that a walk from the start gives.
TEST(Documents, EditsInARowGiveTheTextThatEachEditAloneGives) {
  const std::vector<std::vector<Change>> steps = {
      {{std::make_pair(Position{5, 0}, Position{5, 0}), " "}},
      {{std::make_pair(Position{5, 0}, Position{5, 1}), ""}},
      {{std::make_pair(Position{7, 2}, Position{8, 1}), "x\ny"}},
      {{std::make_pair(Position{2, 1}, Position{2, 3}), "ab\ncd\n"}},
      {{std::make_pair(Position{9, 0}, Position{9, 0}), "\xC3\xA9"}, {std::make_pair(Position{1, 0}, Position{4, 0}), ""}},
      {{std::make_pair(Position{6, 5}, Position{3, 1}), "-"}},
      {{std::make_pair(Position{40, 0}, Position{41, 0}), "\nend"}},
      {{std::nullopt, "a\nb\nc\n"}},
      {{std::make_pair(Position{2, 0}, Position{2, 0}), "z"}},
      {{std::make_pair(Position{-1, 0}, Position{1, 0}), ""}},
      {{std::make_pair(Position{1, 1}, Position{1, 1}), "q"}},
  };
  std::string model;
  for (int n = 0; n < 12; ++n) model.append("L").append(std::to_string(n)).append(" NOP\r\n");
  Documents documents;
  documents.open({"file:///w/m.a51", "/w/m.a51", 1, model, 0, {}});
  int version = 1;
  for (const auto& changes : steps) {
    for (const Change& change : changes) {
      if (!change.range) {
        model = change.text;
        continue;
      }
      // Both offsets are worked out from the start of the text before the model changes. The text
      // is the one the previous edit left, also within one list.
      std::size_t begin = offset_in(model, change.range->first, Encoding::utf16);
      std::size_t end = offset_in(model, change.range->second, Encoding::utf16);
      if (end < begin) std::swap(begin, end);
      model.replace(begin, end - begin, change.text);
    }
    ASSERT_TRUE(documents.change("file:///w/m.a51", ++version, changes.data(), changes.size(), Encoding::utf16));
    EXPECT_EQ(documents.by_uri("file:///w/m.a51")->text, model) << "step " << version - 1;
  }
}

TEST(Documents, TakeAWholeTextAndForgetClosedOnes) {
  Documents documents;
  documents.open({"file:///w/m.a51", "/w/m.a51", 1, "old"});
  const Change whole{std::nullopt, "new"};
  // The version goes from 1 to 3, so gaps are accepted. After close the URI is unknown: the same
  // change returns false, and texts no longer lists the path.
  EXPECT_TRUE(documents.change("file:///w/m.a51", 3, &whole, 1, Encoding::utf16));
  EXPECT_EQ(documents.texts(), (std::map<std::string, std::string>{{"/w/m.a51", "new"}}));
  documents.close("file:///w/m.a51");
  EXPECT_FALSE(documents.change("file:///w/m.a51", 4, &whole, 1, Encoding::utf16));
  EXPECT_TRUE(documents.texts().empty());
}

// Everything a reader gives back, in order: bodies as they are, bad frames
// as "!why".
std::vector<std::string> read_all(MessageReader& reader) {
  std::vector<std::string> out;
  // The loop ends when next has nothing more to give. The reader comes in by reference because it
  // holds the bytes of an unfinished frame, and the tests feed it again and call this once more.
  while (auto next = reader.next())
    out.push_back(std::holds_alternative<std::string>(*next) ? std::get<std::string>(*next)
                                                             : "!" + std::get<BadFrame>(*next).why);
  return out;
}

TEST(Framing, ReadsBodiesHoweverTheBytesArrive) {
  // The second frame is written by hand: another header before the length, the name in small
  // letters, and two blanks before the 2. The third body is one character of two bytes, so a
  // length counted in characters would cut it.
  const std::string stream = frame("{\"a\":1}") + "Content-Type: x\r\ncontent-length:  2\r\n\r\n{}" + frame("\xC3\xA9");
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    MessageReader reader;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      reader.feed(std::string_view(stream).substr(at, chunk));
      for (std::string& body : read_all(reader)) got.push_back(std::move(body));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "{}", "\xC3\xA9"})) << "in chunks of " << chunk;
  }
}

// A bad header is skipped up to the next "Content-Length" header, and
// reported once however many bad ones come before the next body.
TEST(Framing, SkipsBadHeadersAndGoesOn) {
  MessageReader reader;
  // Three bad headers in a row, with no number, no length and a number far too big, give one
  // report, with the reason of the first.
  reader.feed("Content-Length: x\r\n\r\n" + std::string("X-Other: 1\r\n\r\n") +
              "Content-Length: 99999999999999\r\n\r\n" + frame("{}"));
  EXPECT_EQ(read_all(reader), (std::vector<std::string>{"!a Content-Length that is no number", "{}"}));
  MessageReader huge;
  // 67108865 is 64 * 1024 * 1024 + 1, one byte over the limit. The refusal comes from the header
  // alone, before any of the body has arrived; the body fed afterwards is skipped without a second
  // report.
  huge.feed("Content-Length: 67108865\r\n\r\n");
  EXPECT_EQ(read_all(huge), (std::vector<std::string>{"!a message longer than 64 MB"}));
  huge.feed(std::string(67108865, ' ') + frame("[]"));
  EXPECT_EQ(read_all(huge), (std::vector<std::string>{"[]"}));
  MessageReader endless;
  endless.feed(std::string(70000, 'x'));
  EXPECT_EQ(read_all(endless), (std::vector<std::string>{"!a header longer than 64 KB"}));
}

// skipped is written without the "!" that read_all puts before a reason; the test adds it. bodies
// is for what passes as a good message before the fault shows, and stays empty where the header
// itself is bad.
struct BadFrameCase {
  const char* name;
  std::string bytes;                // the bad frame, with what follows it up to the next header
  const char* skipped;              // the reason reported
  std::vector<std::string> bodies;  // read before the valid frames
};

void PrintTo(const BadFrameCase& c, std::ostream* out) { *out << c.name; }

class BadFrames : public ::testing::TestWithParam<BadFrameCase> {};

// Each bad frame, then two valid ones, whole or a byte at a time: the
// reader reports the bad one once and reads both valid ones.
TEST_P(BadFrames, AreSkippedUpToTheNextHeader) {
  const BadFrameCase& c = GetParam();
  const std::string stream = c.bytes + frame(R"({"id":1})") + frame(R"({"id":2})");
  for (const std::size_t chunk : {stream.size(), std::size_t{1}}) {
    MessageReader reader;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      reader.feed(std::string_view(stream).substr(at, chunk));
      for (std::string& body : read_all(reader)) got.push_back(std::move(body));
    }
    std::vector<std::string> expected = c.bodies;
    expected.push_back(std::string("!") + c.skipped);
    expected.push_back(R"({"id":1})");
    expected.push_back(R"({"id":2})");
    EXPECT_EQ(got, expected) << "in chunks of " << chunk;
  }
}

// None of the bad frames ends in a line break, so the next "Content-Length" starts in the middle
// of a line and has to be found there. In the bare line feed case 8 is the right length of
// {"id":0}, and the line ends alone make the header bad. With a length of 4, the bytes {"id pass
// as a body, and the rest, ":0}, is then read as a header line.
INSTANTIATE_TEST_SUITE_P(Framing, BadFrames,
                         ::testing::Values(BadFrameCase{"length_that_is_no_number",
                                                        "Content-Length: abc\r\n\r\n{\"id\":0}",
                                                        "a Content-Length that is no number",
                                                        {}},
                                           BadFrameCase{"header_without_a_length_but_a_body",
                                                        "X-Kind: request\r\n\r\n{\"id\":0}",
                                                        "a header without a Content-Length",
                                                        {}},
                                           BadFrameCase{"header_ending_in_a_bare_line_feed",
                                                        "Content-Length: 8\n\n{\"id\":0}",
                                                        "a header line that does not end in CR LF",
                                                        {}},
                                           BadFrameCase{"length_shorter_than_the_body",
                                                        "Content-Length: 4\r\n\r\n{\"id\":0}",
                                                        "a header line that is no header",
                                                        {"{\"id"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnel::lsp
