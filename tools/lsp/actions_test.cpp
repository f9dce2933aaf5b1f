// Quick fixes, codes and related places, the address hints and the label
// counts through the server's messages: each fix applied to the document
// takes its diagnostic away when the program is assembled again.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lsp/actions.h"
#include "lsp/session.h"

namespace tarnel::lsp {
namespace {

using json = nlohmann::json;
using testing::Session;

constexpr const char* kMain = "file:///w/main.a51";
constexpr const char* kPart = "file:///w/part.inc";

// The range ends at character 0 of `last_line`. A `last_line` past the end of the text is fine,
// and 0 gives an empty range that still touches the first line.
json whole(int last_line) {
  return {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", last_line}, {"character", 0}}}};
}

// The context's diagnostics stay empty on purpose: the server has to find the fixes from its own
// findings, not from what the client sends back. A null `only` leaves the key out, which is a
// different request from an empty list.
json actions_for(Session& s, const std::string& uri, json range, json only = nullptr) {
  json context = {{"diagnostics", json::array()}};
  if (!only.is_null()) context["only"] = std::move(only);
  return s.request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}}, {"range", std::move(range)}, {"context", std::move(context)}})["result"];
}

// `text` with the TextEdits applied (ASCII texts: a character is a byte),
// those later in the text first.
std::string applied(const std::string& text, json edits) {
  // The byte offset at which each line begins: "a\nb" gives {0, 2}. A final newline adds the start
  // of the empty line after it, so an edit at the very end of the text can be placed too.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  // Offsets are counted in the unedited text. A line past its end makes at() throw, so a wrong
  // range fails the test instead of editing some other place.
  auto offset = [&](const json& p) {
    return starts.at(p["line"].get<std::size_t>()) + p["character"].get<std::size_t>();
  };
  std::vector<json> sorted(edits.begin(), edits.end());
  // Replacing from the back keeps the offsets of the edits still to come valid. In "add: NOP\n
  // SJMP add\n" the second "add" is at 9 + 7 = 16 and goes first; were the label at 0 lengthened
  // to "add_" before it, 16 would be one byte short. The edits must not overlap.
  std::sort(sorted.begin(), sorted.end(),
            [&](const json& a, const json& b) { return offset(a["range"]["start"]) > offset(b["range"]["start"]); });
  std::string out = text;
  for (const json& e : sorted) {
    const std::size_t from = offset(e["range"]["start"]), to = offset(e["range"]["end"]);
    out.replace(from, to - from, e["newText"].get<std::string>());
  }
  return out;
}

// A part is enough, so the cases needn't repeat whole messages. An empty list of diagnostics gives
// false.
bool has_message(const json& params, const std::string& part) {
  for (const json& d : params["diagnostics"])
    if (d["message"].get<std::string>().find(part) != std::string::npos) return true;
  return false;
}

// Starts `s` with part.inc ("K EQU 5") and main.a51 open.
void start(Session& s, const std::string& source, json params = json::object()) {
  // `params` go into the start of the session because capabilities and initialization options are
  // given there. part.inc is opened for programs that don't include it as well, and the messages
  // are drained before a test looks at what was published.
  s.start(std::move(params));
  s.open(kPart, "K EQU 5\n");
  s.open(kMain, source);
  s.drain();
}

// One row is a whole round trip: `source` must show `message`, the action called `title` must turn
// it into exactly `fixed`, and `fixed` must then have no diagnostics. `name` becomes part of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct FixCase {
  const char* name;
  std::string source;
  const char* message;  // a part of the diagnostic the fix mends
  const char* title;
  bool preferred;
  std::string fixed;
};

class QuickFix : public ::testing::TestWithParam<FixCase> {};

TEST_P(QuickFix, AppliedTakesItsDiagnosticAway) {
  const FixCase& c = GetParam();
  Session s;
  start(s, c.source);
  // back() on an empty vector is undefined, so this has to be an ASSERT that leaves the test. The
  // last publication is the one that counts.
  ASSERT_FALSE(s.published(kMain).empty());
  ASSERT_TRUE(has_message(s.published(kMain).back(), c.message)) << s.published(kMain).back().dump();
  const json actions = actions_for(s, kMain, whole(20));
  // A pointer into `actions`, which has to outlive it. Null after the loop means no action has the
  // title, and the failure then prints those that were offered.
  const json* found = nullptr;
  for (const json& a : actions)
    if (a["title"] == c.title) found = &a;
  ASSERT_NE(found, nullptr) << actions.dump();
  const json& action = *found;
  EXPECT_EQ(action["kind"], "quickfix");
  // An action without the key counts as not preferred, so a guess passes whether the server writes
  // false or leaves it out.
  EXPECT_EQ(action.value("isPreferred", false), c.preferred);
  // The action must carry the diagnostic it mends, and only that one, although the request listed
  // none.
  ASSERT_EQ(action["diagnostics"].size(), 1u);
  EXPECT_NE(action["diagnostics"][0]["message"].get<std::string>().find(c.message), std::string::npos);
  ASSERT_EQ(action["edit"]["changes"].size(), 1u);
  const std::string fixed = applied(c.source, action["edit"]["changes"][kMain]);
  EXPECT_EQ(fixed, c.fixed);

  s.take();
  // A content change without a range replaces the whole document, so the server assembles exactly
  // the text that applied() made.
  s.notify("textDocument/didChange",
           {{"textDocument", {{"uri", kMain}, {"version", 2}}}, {"contentChanges", {{{"text", fixed}}}}});
  s.drain();
  ASSERT_FALSE(s.published(kMain).empty());
  EXPECT_FALSE(has_message(s.published(kMain).back(), c.message)) << s.published(kMain).back().dump();
  // Stricter than the check before it: a fix that removes its own diagnostic but brings in another
  // fails here.
  EXPECT_EQ(s.published(kMain).back()["diagnostics"], json::array()) << "the fixed program assembles clean";
}

// Preferred rows come from a finding's own fix, with the title taken after the message's last ";
// ". The others are choices or guesses. For "strat" the bound is 5 / 3 = 1, so nearest_of offers
// "start" only because swapping two neighbouring letters counts as one edit. The reserved word row
// needs two edits, at the label and at its use.
INSTANTIATE_TEST_SUITE_P(
    Actions, QuickFix,
    ::testing::Values(FixCase{"hex_without_a_digit", "  MOV A,#FFh\n", "must start with a digit", "write 0FFh", true,
                              "  MOV A,#0FFh\n"},
                      FixCase{"label_in_another_letter_case", "Loop: SJMP loop\n", "case-sensitive", "write Loop", true,
                              "Loop: SJMP Loop\n"},
                      FixCase{"include_in_capitals", ".INCLUDE \"part.inc\"\n  MOV A,#K\n", "not a directive",
                              "write .include", true, ".include \"part.inc\"\n  MOV A,#K\n"},
                      FixCase{"label_without_its_colon", "loop NOP\n  SJMP loop\n", "without its colon",
                              "write loop:", true, "loop: NOP\n  SJMP loop\n"},
                      FixCase{"reserved_word_as_a_label", "add: NOP\n  SJMP add\n", "cannot name a label",
                              "rename the label to add_", false, "add_: NOP\n  SJMP add_\n"},
                      FixCase{"nearest_mnemonic", "  MOVV A,#1\n", "did you mean", "write MOV", false, "  MOV A,#1\n"},
                      FixCase{"nearest_defined_name_of_an_unknown_label", "start: NOP\n  LJMP strat\n", "unknown label",
                              "write start", false, "start: NOP\n  LJMP start\n"},
                      FixCase{"equ_after_blanks", "  TEN EQU 10\n  MOV A,#TEN\n", "must start in the first column",
                              "remove the blanks before TEN", true, "TEN EQU 10\n  MOV A,#TEN\n"},
                      FixCase{"equ_text_in_parentheses", "SIZE EQU 8+2\n  MOV A,#SIZE*2\n", "stands for the text",
                              "write the definition's text in parentheses", true, "SIZE EQU (8+2)\n  MOV A,#SIZE*2\n"}),
    [](const ::testing::TestParamInfo<FixCase>& info) { return info.param.name; });

TEST(QuickFixes, OnlyTheRequestedLinesAndKinds) {
  Session s;
  s.start();
  s.open(kMain, "  MOV A,#FFh\n  NOP\n  MOV A,#EEh\n");
  s.drain();
  // The range stops at character 3 while EEh begins at 9. The fix is still offered, since fixes()
  // compares lines and not columns.
  const json range_of_line_3 = {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 3}}}};
  const json actions = actions_for(s, kMain, range_of_line_3);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["title"], "write 0EEh");
  EXPECT_EQ(actions_for(s, kMain, whole(3)).size(), 2u);
  // Braces around plain strings make a JSON array, here and in the next call, which is the form
  // `only` has in the protocol.
  EXPECT_EQ(actions_for(s, kMain, whole(3), {"quickfix"}).size(), 2u);
  // With no kind that fits, the answer is an empty array and not null.
  EXPECT_EQ(actions_for(s, kMain, whole(3), {"refactor", "source"}), json::array());
  EXPECT_EQ(actions_for(s, kMain, whole(0)).size(), 1u);
}

// The edits' ranges count in the negotiated units: "é" is two bytes, one
// UTF-16 unit.
TEST(QuickFixes, EditsCountInTheAgreedUnits) {
  // The two-byte letter stands before the word to be fixed; after it, the columns in the two
  // encodings would be the same and the test would show nothing.
  const std::string source = "Loop: DW '\xC3\xA9',loop\n";
  for (const char* encoding : {"utf-16", "utf-8"}) {
    Session s;
    json params;
    // Only one encoding is offered, so the server's choice is settled by the client.
    params["capabilities"]["general"]["positionEncodings"] = json::array({encoding});
    start(s, source, params);
    const json actions = actions_for(s, kMain, whole(1));
    const json* fix = nullptr;
    for (const json& a : actions)
      if (a["title"] == "write Loop") fix = &a;
    ASSERT_NE(fix, nullptr) << actions.dump();
    const json& range = (*fix)["edit"]["changes"][kMain][0]["range"];
    // In bytes the letter takes 10 and 11, the closing quote 12, the comma 13, and "loop" begins
    // at 14. In UTF-16 units the letter takes 10 alone, so the word begins at 13.
    const int begin = std::string(encoding) == "utf-8" ? 14 : 13;
    EXPECT_EQ(range["start"]["character"], begin) << encoding;
    // "loop" is ASCII, so its length is 4 in either unit.
    EXPECT_EQ(range["end"]["character"], begin + 4) << encoding;
  }
}

// "loop" for "Loop": the warning's plain fix, not the same edit again as a
// guess of the unknown label.
TEST(QuickFixes, AGuessThatAPlainFixMakesIsLeftOut) {
  // nearest_of does find "Loop" here: the names differ as written, so it isn't skipped, and with
  // case folded they are 0 edits apart. Its title and edit equal those of the preferred fix, which
  // is why fixes() erases it at the end.
  Session s;
  start(s, "Loop: NOP\n  SJMP loop\n");
  std::vector<std::string> titles;
  for (const json& a : actions_for(s, kMain, whole(2)))
    titles.push_back(a["title"].get<std::string>() + (a.value("isPreferred", false) ? " (preferred)" : ""));
  // The whole list is compared, so a second action of any kind fails the test.
  EXPECT_EQ(titles, std::vector<std::string>{"write Loop (preferred)"});
}

TEST(QuickFixes, NearestNamesAreFewAndNearestFirst) {
  Session s;
  s.start();
  // "cont" has four letters, so the bound is 4 / 3 = 1. "counter" and "far_away" are dropped by
  // length alone, being 3 and 4 letters longer. "mount" is only one longer and has to be measured.
  s.open(kMain, "count: NOP\ncounter: NOP\nmount: NOP\nfar_away: NOP\nCOUNT EQU 3\n  LJMP cont\n");
  s.drain();
  std::vector<std::string> titles;
  for (const json& a : actions_for(s, kMain, whole(6))) titles.push_back(a["title"]);
  // Both are one edit away with case folded, so the distance as written decides: 1 for "count", 5
  // for "COUNT". The set holds "COUNT" first, as capitals sort lower, so without that second key
  // the order would be reversed.
  EXPECT_EQ(titles, (std::vector<std::string>{"write count", "write COUNT"}));  // "mount" is two edits away
}

// Codes are the assembler's; a warning of the checker has none.
TEST(DiagnosticCodes, NameTheAssemblersMessage) {
  Session s;
  s.start();
  s.open(kMain, "  LJMP nowhere\n  MOV A,#FFh\n  MOV A,,B\n");
  s.drain();
  auto codes_of = [](const json& published) {
    std::vector<std::string> codes;
    // A diagnostic without a code shows as "-", which keeps the checker's warnings visible in the
    // expected lists.
    for (const json& d : published["diagnostics"]) codes.push_back(d.value("code", "-"));
    return codes;
  };
  EXPECT_EQ(codes_of(s.published(kMain).back()),
            (std::vector<std::string>{"-", "syntax_error"}));  // pass 1 stopped: no unknown label yet
  s.take();
  // The line with the syntax error is gone, so pass 2 runs and the unknown labels come to light.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", kMain}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "  LJMP nowhere\n  MOV A,#FFh\n"}}}}});
  s.drain();
  // FFh begins with a letter and is read as a name, so its line has two diagnostics: the
  // assembler's unknown label and the checker's warning, which has no code.
  EXPECT_EQ(codes_of(s.published(kMain).back()),
            (std::vector<std::string>{"unknown_label", "unknown_label", "-"}));  // FFh too
}

// Every code has a name of its own, spelled as in face::Code.
TEST(DiagnosticCodes, EachHasANameOfItsOwn) {
  // Views are enough here, because code_name returns pieces of string literals that live as long
  // as the program.
  std::set<std::string_view> names;
  // Counting starts at 1 because row 0 is the empty name of Code::none. phase_error is the last
  // code, which the static_assert in code_name ties to the size of the table.
  for (int c = 1; c <= static_cast<int>(face::Code::phase_error); ++c) {
    const std::string_view name = code_name(static_cast<face::Code>(c));
    EXPECT_FALSE(name.empty()) << c;
    // insert() reports false in `second` when the name is already there, so a row entered twice is
    // caught.
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos) << name;
  }
  EXPECT_EQ(code_name(face::Code::none), "");
  // Distinct names and a matching row count would also hold for a table whose rows had shifted.
  // These rows, 18, 45 and 52, tie names to their enumerators at several depths.
  EXPECT_EQ(code_name(face::Code::cant_open_include), "cant_open_include");
  EXPECT_EQ(code_name(face::Code::too_many_chars), "too_many_chars");
  EXPECT_EQ(code_name(face::Code::unknown_local_b), "unknown_local_b");
}

// The server sends related places only to a client that declares this, so a test that expects them
// has to start its session with it.
json related_capability() {
  json params;
  params["capabilities"]["textDocument"]["publishDiagnostics"]["relatedInformation"] = true;
  return params;
}

// "LINE:START-END message" of each related place of the diagnostics with
// `code` (or of the checker's warnings with a part of the message).
std::vector<std::string> related_of(const json& published, const std::string& code_or_part) {
  std::vector<std::string> out;
  for (const json& d : published["diagnostics"]) {
    // The blank decides how the argument is read, so a part of a message must contain one; a
    // single word would be looked up as a code and match no warning.
    const bool is_code = code_or_part.find(' ') == std::string::npos;  // a code has no blank
    const bool match = is_code ? d.value("code", "") == code_or_part
                               : d["message"].get<std::string>().find(code_or_part) != std::string::npos;
    // A matching diagnostic without related places adds nothing, so an empty expected list also
    // covers a missing key.
    if (!match || !d.contains("relatedInformation")) continue;
    for (const json& r : d["relatedInformation"]) {
      const json& range = r["location"]["range"];
      out.push_back(r["location"]["uri"].get<std::string>().substr(8) + ":" +
                    std::to_string(range["start"]["line"].get<int>()) + ":" +
                    std::to_string(range["start"]["character"].get<int>()) + "-" +
                    std::to_string(range["end"]["character"].get<int>()) + " " + r["message"].get<std::string>());
    }
  }
  return out;
}

// `related` lists the places in the order the server gives them, since the vectors are compared
// whole. An empty list says that the diagnostic must point nowhere.
struct RelatedCase {
  const char* name;
  std::string source;
  const char* code;  // or a part of the message
  std::vector<std::string> related;
};

class RelatedPlaces : public ::testing::TestWithParam<RelatedCase> {};

TEST_P(RelatedPlaces, PointAtTheCause) {
  const RelatedCase& c = GetParam();
  Session s;
  start(s, c.source, related_capability());
  ASSERT_FALSE(s.published(kMain).empty());
  EXPECT_EQ(related_of(s.published(kMain).back(), c.code), c.related) << s.published(kMain).back().dump();
}

// The checker gives a place without a length, and related() runs it to the end of the word: in "
// ORG base+10h" it starts at 12, passes the four letters of "base" and stops at 16, before the
// "+". The second row expects no place for a name first defined in an include.
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, RelatedPlaces,
    ::testing::Values(
        RelatedCase{"redefined_points_at_the_first_definition",
                    "  NOP\nloop: NOP\n  NOP\nloop: NOP\n",
                    "redefined",
                    {"w/main.a51:1:0-4 the first definition of 'loop'"}},
        RelatedCase{"redefined_in_an_include", ".include \"part.inc\"\nK: NOP\n", "redefined", {}},
        RelatedCase{"equ_operator_points_at_the_definition",
                    "SIZE EQU 8+2\n  MOV A,#SIZE*2\n",
                    "stands for the text ",
                    {"w/main.a51:0:0-4 the definition of 'SIZE'"}},
        RelatedCase{"equ_in_another_file",
                    ".include \"part.inc\"\n  MOV A,#k\n",
                    "names are case-sensitive, so",
                    {"w/part.inc:0:0-1 the definition of 'K'"}},
        RelatedCase{"phase_error_at_an_equ_above_its_definition",
                    "        MOV A,REG\n        SJMP target\nREG     EQU R3\n        NOP\ntarget: NOP\n",
                    "phase_error",
                    {"w/main.a51:0:14-17 'REG' is defined by EQU below: pass 1 reads it as written, pass 2 as 'R3'"}},
        RelatedCase{"phase_error_after_an_org_naming_a_label",
                    "        NOP\nbase:   NOP\n        ORG base+10h\nfirst:  SJMP base\n",
                    "phase_error",
                    {"w/main.a51:1:0-4 both passes agree on the address of 'base'",
                     "w/main.a51:2:12-16 'base' is a label, 0 in pass 1: this statement's size or place may differ in "
                     "pass 2"}},
        RelatedCase{
            "phase_error_at_a_label_that_an_equ_below_renames",
            "start:  NOP\nagain:  NOP\nagain   EQU start\n        SJMP again\n",
            "phase_error",
            {"w/main.a51:0:0-5 both passes agree on the address of 'start'",
             "w/main.a51:1:0-5 'again' is defined by EQU below: pass 1 reads it as written, pass 2 as 'start'"}},
        RelatedCase{"phase_error_after_a_ds_of_an_equ_below",
                    "        DATA 30h\nbuf:    DS SIZE\nflag:   DS\nSIZE    EQU 4\n        MOV A,flag\n",
                    "phase_error",
                    {"w/main.a51:1:0-3 both passes agree on the address of 'buf'",
                     "w/main.a51:1:11-15 'SIZE' is defined by EQU below: pass 1 reads it as written, pass 2 as '4'"}}),
    [](const ::testing::TestParamInfo<RelatedCase>& info) { return info.param.name; });

TEST(RelatedPlaces, OnlyForAClientThatShowsThem) {
  Session s;
  // The same kind of redefinition as in the cases above, but started without the capability, so
  // only the client differs.
  start(s, "loop: NOP\nloop: NOP\n");
  ASSERT_FALSE(s.published(kMain).empty());
  const json diagnostics = s.published(kMain).back()["diagnostics"];
  ASSERT_FALSE(diagnostics.empty());
  for (const json& d : diagnostics) EXPECT_FALSE(d.contains("relatedInformation")) << d.dump();
  EXPECT_EQ(diagnostics[0]["message"], "symbol redefined");  // the assembler's own text
}

// ---------------------------------------------------------------------------
// Inlay hints and code lens.

std::vector<std::string> hints_of(Session& s, int first, int last) {
  // The end is at character 0 of `last`, yet a hint on that line still counts, because hints stand
  // at character 0 and the end is included.
  const json result = s.request(
      "textDocument/inlayHint",
      {{"textDocument", {{"uri", kMain}}},
       {"range",
        {{"start", {{"line", first}, {"character", 0}}}, {"end", {{"line", last}, {"character", 0}}}}}})["result"];
  std::vector<std::string> out;
  for (const json& h : result) {
    EXPECT_EQ(h["position"]["character"], 0);
    out.push_back(std::to_string(h["position"]["line"].get<int>()) + " " + h["label"].get<std::string>());
  }
  return out;
}

// The addresses follow from the sizes: MOV takes 2 bytes at 0000, the 13 bytes of DB start at
// 0002, DJNZ comes at 2 + 13 = 15 = 000Fh and SJMP at 0011h. The EQU, the lone label and the
// comment produce no bytes and so get no hint.
constexpr const char* kListed =
    "COUNT EQU 3\n"
    "start:  MOV A,#COUNT\n"
    "        DB 1,2,3,4,5,6,7,8,9,10,11,12,13\n"
    "loop:\n"
    "        DJNZ R7,loop\n"
    "        ; done\n"
    "        SJMP start\n";

TEST(InlayHints, GiveEachStatementsAddressOnTheLinesAsked) {
  Session s;
  start(s, kListed);
  EXPECT_EQ(hints_of(s, 0, 7), (std::vector<std::string>{"1 0000", "2 0002", "4 000F", "6 0011"}));
  EXPECT_EQ(hints_of(s, 2, 4), (std::vector<std::string>{"2 0002", "4 000F"}));
  EXPECT_EQ(hints_of(s, 5, 5), std::vector<std::string>{});
}

TEST(InlayHints, WithTheBytesAsAnOption) {
  json params;
  params["initializationOptions"]["inlayHints"]["bytes"] = true;
  Session s;
  start(s, kListed, params);
  // DB has 13 values so that the cut shows: 12 bytes are written, then "...". The jumps count from
  // the next statement: SJMP start ends at 0013h, and 0 - 13h is EDh as a byte.
  EXPECT_EQ(hints_of(s, 0, 7),
            (std::vector<std::string>{"1 0000 74 03", "2 0002 01 02 03 04 05 06 07 08 09 0A 0B 0C ...", "4 000F DF FE",
                                      "6 0011 80 ED"}));
  // The option can change while the server runs; the next request follows it without the file
  // being opened or edited again.
  s.notify("workspace/didChangeConfiguration", {{"settings", {{"tarnel", {{"inlayHints", {{"bytes", false}}}}}}}});
  EXPECT_EQ(hints_of(s, 1, 1), std::vector<std::string>{"1 0000"});
}

TEST(InlayHints, OfAProgramStoppedAfterPass1GiveAddressesAlone) {
  json params;
  params["initializationOptions"]["inlayHints"]["bytes"] = true;
  Session s;
  // FOO stops the program after pass 1. NOP is one byte long, so the second statement's address
  // 0001 is already known, but there are no final bytes to show even though the option asks for
  // them. FOO itself gets no hint.
  start(s, "  NOP\n  MOV A,#1\n  FOO\n", params);
  EXPECT_EQ(hints_of(s, 0, 3), (std::vector<std::string>{"0 0000", "1 0001"}));
}

std::vector<std::string> lenses_of(Session& s, const std::string& uri) {
  const json result = s.request("textDocument/codeLens", {{"textDocument", {{"uri", uri}}}})["result"];
  std::vector<std::string> out;
  for (const json& l : result)
    out.push_back(std::to_string(l["range"]["start"]["line"].get<int>()) + ":" +
                  std::to_string(l["range"]["start"]["character"].get<int>()) + "-" +
                  std::to_string(l["range"]["end"]["character"].get<int>()) + " " +
                  l["command"]["title"].get<std::string>());
  return out;
}

TEST(CodeLens, CountsEachLabelsReferences) {
  Session s;
  s.start();
  s.open(kMain,
         ".include \"part.inc\"\n"
         "start:  NOP\n"
         "_1:     DJNZ R7,_1b\n"
         "        SJMP _1b\n"
         "_1:     SJMP _1b\n"
         "        LJMP start\n"
         "        LJMP helper\n"
         "unused: SJMP start\n");
  // Replaces the usual text of part.inc and is opened after main.a51. The lens of `helper` must
  // count the LJMP in main.a51 as well as the ACALL here, which makes 2.
  s.open(kPart, "helper: RET\n        ACALL helper\n");
  s.drain();
  EXPECT_EQ(lenses_of(s, kMain), (std::vector<std::string>{"1:0-5 2 references", "2:0-2 2 references",
                                                           "4:0-2 1 reference", "7:0-6 0 references"}));
  EXPECT_EQ(lenses_of(s, kPart), std::vector<std::string>{"0:0-6 2 references"});
  // The hover of a label says the same.
  const json hover = s.request("textDocument/hover", Session::at(kMain, 5, 14));
  EXPECT_EQ(hover["result"]["contents"]["value"],
            "label start = 0003h, a code address\ndefined in main.a51, line 2\n2 references");
}

// Ranges past the text, files of no program, odd contexts: answers, never
// a crash.
TEST(NewRequests, AnswerOddParamsWithNothingOrAnError) {
  Session s;
  start(s, "  MOV A,#FFh\nloop: SJMP loop\n");
  // Negative positions come before the text, and 2147483647 is the largest 32-bit int, so adding
  // one to that line would overflow.
  const json far = {{"start", {{"line", -5}, {"character", -1}}}, {"end", {{"line", 2147483647}, {"character", 99}}}};
  // An open file, a file that was never opened and a URI that isn't a file's at all.
  for (const char* uri : {kMain, "file:///w/none.a51", "untitled:1"}) {
    const json document = {{"uri", uri}};
    // No `only`, an `only` that is a string where a list belongs, and a list whose entries aren't
    // strings.
    for (const json& context :
         {json::object(), json{{"only", "quickfix"}}, json{{"only", json::array({1, nullptr})}}}) {
      const json answer =
          s.request("textDocument/codeAction", {{"textDocument", document}, {"range", far}, {"context", context}});
      EXPECT_TRUE(answer["result"].is_array()) << answer.dump();
    }
    EXPECT_TRUE(s.request("textDocument/inlayHint", {{"textDocument", document}, {"range", far}})["result"].is_array());
    EXPECT_TRUE(s.request("textDocument/codeLens", {{"textDocument", document}})["result"].is_array());
  }
  // Without a range there is no stretch to answer for, so these requests get an error, unlike the
  // odd but complete ones above.
  EXPECT_TRUE(s.request("textDocument/inlayHint", {{"textDocument", {{"uri", kMain}}}}).contains("error"));
  EXPECT_TRUE(s.request("textDocument/codeAction", {{"textDocument", {{"uri", kMain}}}}).contains("error"));
  s.notify("workspace/didChangeConfiguration", {{"settings", nullptr}});
  s.notify("workspace/didChangeConfiguration", json::object());
  // Notifications have no answer, so the proof that the odd settings did no harm is that the
  // server still gives the right hints afterwards. The first MOV keeps its two bytes although FFh
  // is unknown, which puts `loop` at 0002.
  EXPECT_EQ(hints_of(s, 0, 5), (std::vector<std::string>{"0 0000", "1 0002"}));
}

TEST(Capabilities, NameTheNewProviders) {
  Session s;
  const json response = s.request("initialize", json::object());
  const json& capabilities = response["result"]["capabilities"];
  EXPECT_EQ(capabilities["codeActionProvider"]["codeActionKinds"], json::array({"quickfix"}));
  EXPECT_EQ(capabilities["inlayHintProvider"], true);
  // Lenses arrive complete, with the title in the first answer, so the client has nothing to
  // resolve later.
  EXPECT_EQ(capabilities["codeLensProvider"]["resolveProvider"], false);
}

}  // namespace
}  // namespace tarnel::lsp
