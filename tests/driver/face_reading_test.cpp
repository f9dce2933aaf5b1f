// The face's reading of the sources: each file's raw text and lines, its
// tokens, the messages' codes and columns, the include names' ranges, and
// positions that stay inside the text; tables of sources and what the
// record holds for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "driver/face.h"

using namespace tarnel::face;
namespace msg = tarnel::msg;

namespace {

// Assembles `text` as the main file, with `others` as further sources under the names that include
// statements give. The others are stored after the main text, so an entry with the main file's own
// name would replace it.
Result run(const std::string& main, const std::string& text,
           const std::vector<std::pair<std::string, std::string>>& others = {}) {
  Request request = request_for(main);
  // With the disk off, a name that has no entry in texts cannot be opened, whatever lies in the
  // directory the test runs in. The cases about missing files and includes depend on this.
  request.sources.disk = false;
  request.sources.texts[main] = text;
  for (const auto& [name, body] : others) request.sources.texts[name] = body;
  return assemble(request);
}

// The lines of a text, each in brackets, with a split shown as '|' before
// the dropped byte's column.
std::string lines_of(const Text& text) {
  std::string out;
  // Text::line counts from 1, as the record's line numbers do, while the lines vector is indexed
  // from 0; hence the n - 1 below.
  for (int n = 1; n <= static_cast<int>(text.lines.size()); ++n) {
    out += "[" + std::string(text.line(n)) + "]";
    // split is 0 for a line read whole, which adds nothing here. Otherwise it is a column counted
    // from 1: 256 bytes and then a 'b' give "|257". The dropped byte still appears inside the
    // brackets, because the raw line keeps it.
    if (text.lines[static_cast<std::size_t>(n - 1)].split) out += "|" + std::to_string(text.lines[n - 1].split);
  }
  return out;
}

// `lines` is held against lines_of, so an empty string there means a text with no lines at all;
// one empty line would read "[]". `marker` says whether a 0x1A byte is expected to have ended the
// text.
struct TextCase {
  const char* what;
  std::string bytes;
  std::string lines;
  bool marker;
};

// Adds nothing to its base. TEST_P and INSTANTIATE_TEST_SUITE_P find each other by the class name,
// so each table of cases needs a class of its own.
class FaceText : public testing::TestWithParam<TextCase> {};

TEST_P(FaceText, IsCutIntoLinesAsTheAssemblerReadsIt) {
  const TextCase& c = GetParam();
  const Result result = run("m.a51", c.bytes);
  // A file's number indexes both vectors, and the main file is number 0. The helpers below rely on
  // this when they take a name from files and a line from texts with the same number.
  ASSERT_EQ(result.record.texts.size(), result.record.files.size());
  const Text& text = result.record.texts[0];
  EXPECT_TRUE(text.opened);
  EXPECT_EQ(lines_of(text), c.lines);
  EXPECT_EQ(text.marker, c.marker);
}

// The "cd" behind the dropped byte shows that the raw text stays one line of 259 bytes and is not
// broken in two at the limit.
const std::string kLong = std::string(256, 'a') + "b" + "cd";  // 259 bytes: the 'b' is dropped

// The last three cases sit on the length limit: 256 bytes and a newline are no split, and a 257th
// byte is one even when only the newline follows it. A final newline opens no further empty line,
// so the first two cases expect the same lines. The carriage return of a DOS line end is left out
// of the line, and what follows 0x1A is left out even on the marker's own line.
INSTANTIATE_TEST_SUITE_P(Cases, FaceText,
                         testing::Values(TextCase{"plain", " nop\n nop\n", "[ nop][ nop]", false},
                                         TextCase{"no last newline", " nop\n nop", "[ nop][ nop]", false},
                                         TextCase{"dos line ends", " nop\r\n nop\r\n", "[ nop][ nop]", false},
                                         TextCase{"the marker ends the text", " nop\n nop\x1A nop\n", "[ nop][ nop]",
                                                  true},
                                         TextCase{"the marker first", "\x1A nop\n", "", true},
                                         TextCase{"an over-long line", kLong + "\n nop\n", "[" + kLong + "]|257[ nop]",
                                                  false},
                                         TextCase{"257 bytes: the dropped byte ends it", std::string(256, 'a') + "b\n",
                                                  "[" + std::string(256, 'a') + "b]|257", false},
                                         TextCase{"256 bytes and its newline", std::string(256, 'a') + "\n",
                                                  "[" + std::string(256, 'a') + "]", false}),
                         [](const auto& info) {
                           // gtest takes test names made of letters, digits and underscores and
                           // refuses duplicates within a suite, so two descriptions must differ in
                           // more than their punctuation. "dos line ends" becomes "dos_line_ends".
                           std::string name = info.param.what;
                           // The cast in the loop is needed because std::isalnum is undefined for
                           // negative values other than EOF, which a plain char can hold.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The tokens of a file, one a line: "line:column kind text".
std::string tokens_of(const Result& result, int file = 0) {
  // Indexed by the numeric value of a token's kind, so the order here has to follow that
  // enumeration; a kind added in its middle would shift the words printed after it.
  static const char* const kKinds[] = {"name", "number", "string", "directive", "punct", "comment"};
  const Tokens found = tokens(result.record, file);
  const Text& text = result.record.texts[static_cast<std::size_t>(file)];
  std::string out;
  for (int n = 1; n <= static_cast<int>(found.lines.size()); ++n) {
    const LineTokens& lt = found.lines[static_cast<std::size_t>(n - 1)];
    // These two flags are printed before the line's tokens. A line with neither flag nor tokens
    // prints nothing, so blank lines leave no trace in the expected text.
    if (lt.continued) out += std::to_string(n) + " continued\n";
    if (lt.definition) out += std::to_string(n) + " definition from " + std::to_string(lt.text_column) + "\n";
    // The tokens of the whole file lie in one vector, and a line owns the run of `count` tokens
    // from `first` on. The token's own line number is printed, not n, so a token filed under the
    // wrong line would show up.
    for (int k = lt.first; k < lt.first + lt.count; ++k) {
      const Token& t = found.tokens[static_cast<std::size_t>(k)];
      out += std::to_string(t.line) + ":" + std::to_string(t.column) + " " + kKinds[static_cast<int>(t.kind)] + " " +
             std::string(token_text(text, t)) + "\n";
    }
  }
  return out;
}

// `tokens` is the complete output expected of tokens_of, so a surplus token fails a case just as a
// missing one does.
struct TokenCase {
  const char* what;
  std::string source;
  std::string tokens;
};

class FaceTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(FaceTokens, AreTheScannersWithColumnsInTheRawLine) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(tokens_of(run("m.a51", c.source)), c.tokens) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceTokens,
    testing::Values(
        TokenCase{"statement", "lab:\tmov a,#12h ; note\n",
                  "1:1 name lab\n1:4 punct :\n1:6 name mov\n1:10 name a\n1:11 punct ,\n1:12 punct #\n"
                  "1:13 number 12h\n1:17 comment ; note\n"},
        TokenCase{"a string over two lines", " db 'ab\ncd', 1\n",
                  "1:2 name db\n1:5 string ab\n2 continued\n2:1 string cd\n2:4 punct ,\n2:6 number 1\n"},
        TokenCase{"a block comment over two lines", "{ one\ntwo } .include \"x.inc\"\n",
                  "1:1 comment { one\n2 continued\n2:1 comment two }\n2:7 directive .include\n2:16 string x.inc\n"},
        TokenCase{"a dot after a reserved word is no directive", " mov c,p1.2 // x\n",
                  "1:2 name mov\n1:6 name c\n1:7 punct ,\n1:8 name p1\n1:10 punct .\n1:11 number 2\n1:13 comment // x\n"},
        TokenCase{"shifts are one token", " db 1<<2\n", "1:2 name db\n1:5 number 1\n1:6 punct <<\n1:8 number 2\n"},
        TokenCase{"a literal ends where the scanner ends it", " dw 12x,0X1F,0x1Fh,17o,101b\n",
                  "1:2 name dw\n1:5 number 12\n1:7 name x\n1:8 punct ,\n1:9 number 0\n1:10 name X1F\n1:13 punct ,\n"
                  "1:14 number 0x1F\n1:18 name h\n1:19 punct ,\n1:20 number 17o\n1:23 punct ,\n1:24 number 101b\n"},
        TokenCase{"an EQU definition is read on its own",
                  "X equ 'a\n nop\n",
                  "1 definition from 7\n1:7 string a\n2:2 name nop\n"},
        TokenCase{"an over-long line is read in two pieces", std::string(256, ' ') + "xnop\n",
                  "1:258 name nop\n"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Every text of the message table has its code, and the record's messages
// carry it.
struct CodeCase {
  // The whole text as it is reported, with file names and system reasons filled in, since code_of
  // gets nothing else to judge by.
  std::string message;
  Code code;
};

class FaceCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(FaceCodes, NameEveryTextOfTheMessageTable) {
  EXPECT_EQ(code_of(GetParam().message), GetParam().code) << GetParam().message;
}

// Several texts share a beginning and differ in their code: "can't open file x.a51" and the same
// words ending in ": it is the source file" must be told apart. A text that fits nothing gives
// Code::none. The suite has no name generator, so gtest numbers the cases by position, and a case
// inserted in the middle renumbers those behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceCodes,
    testing::Values(CodeCase{"usage: tarnel filename [l]", Code::usage},
                    CodeCase{"can't open file x.a51", Code::cant_open_file},
                    CodeCase{"can't open listing file x.lst", Code::cant_open_listing},
                    CodeCase{"can't open file x.bin: it is the source file", Code::image_is_source},
                    CodeCase{"can't open listing file x.lst: it is the source file", Code::listing_is_source},
                    CodeCase{"can't write file x.bin: No space left on device", Code::cant_write_file},
                    CodeCase{"can't write listing file x.lst: No space left on device", Code::cant_write_listing},
                    CodeCase{"Internal Err2", Code::internal_err2},
                    CodeCase{"fatal: symbol table overflow - TARNEL aborted", Code::symbol_overflow},
                    CodeCase{"fatal: out of memory - TARNEL aborted", Code::out_of_memory},
                    CodeCase{msg::kEquMissing, Code::equ_missing}, CodeCase{msg::kTooLongString, Code::too_long_string},
                    CodeCase{msg::kInternalErr1, Code::internal_err1}, CodeCase{msg::kEofInComment, Code::eof_in_comment},
                    CodeCase{msg::kEofInString, Code::eof_in_string},
                    CodeCase{msg::kUnknownDirective, Code::unknown_directive},
                    CodeCase{msg::kNumberOverflow, Code::number_overflow},
                    CodeCase{msg::kHexTooGreat, Code::hex_too_great}, CodeCase{msg::kOctalTooGreat, Code::octal_too_great},
                    CodeCase{msg::kBinTooGreat, Code::bin_too_great},
                    CodeCase{msg::kDecimalTooGreat, Code::decimal_too_great}, CodeCase{msg::kBadDigit, Code::bad_digit},
                    CodeCase{msg::kSyntaxError, Code::syntax_error}, CodeCase{msg::kStackOverflow, Code::stack_overflow},
                    CodeCase{msg::kIllegalInstruction, Code::illegal_instruction},
                    CodeCase{msg::kIllegalXrl, Code::illegal_xrl}, CodeCase{msg::kIllegalSetb, Code::illegal_setb},
                    CodeCase{msg::kBitByteRange, Code::bit_byte_range},
                    CodeCase{msg::kBitByteRange2f, Code::bit_byte_range_2f}, CodeCase{msg::kInvalidBit, Code::invalid_bit},
                    CodeCase{msg::kBitRegister, Code::bit_register}, CodeCase{msg::kBitNRegister, Code::bit_n_register},
                    CodeCase{msg::kBadBitSpec, Code::bad_bit_spec},
                    CodeCase{msg::kDivisionByZero, Code::division_by_zero}, CodeCase{msg::kJumpRange, Code::jump_range},
                    CodeCase{msg::kAddr12Range, Code::addr12_range}, CodeCase{msg::kTooManyChars, Code::too_many_chars},
                    CodeCase{msg::kBadOrg, Code::bad_org}, CodeCase{msg::kRedefined, Code::redefined},
                    CodeCase{msg::kUnknownLabel, Code::unknown_label}, CodeCase{msg::kWrongLocal, Code::wrong_local},
                    CodeCase{msg::kWrongLocalRef, Code::wrong_local_ref},
                    CodeCase{msg::kUnknownLocalF, Code::unknown_local_f},
                    CodeCase{msg::kUnknownLocalB, Code::unknown_local_b},
                    CodeCase{msg::kPhaseError, Code::phase_error}, CodeCase{"no such message", Code::none}));

// The messages of a run, one a line: "file:line:column code message".
std::string messages_of(const Result& result) {
  std::string out;
  // The messages are listed in the record's order, which need not be the order of their lines; the
  // expected texts fix that order too.
  for (const Diagnostic& d : result.record.diagnostics)
    out += result.record.files[static_cast<std::size_t>(d.file)].name + ":" + std::to_string(d.line) + ":" +
           std::to_string(d.column) + " " + std::to_string(static_cast<int>(d.code)) + " " + d.message + "\n";
  return out;
}

// Expected texts are built from the enumerators through this, so renumbering Code does not break
// them.
std::string code(Code c) { return std::to_string(static_cast<int>(c)); }

struct PlaceCase {
  const char* what;
  std::string source;
  std::string messages;
};

class FacePlaces : public testing::TestWithParam<PlaceCase> {};

// Two checks on one run: the exact messages of the case, then bounds that hold for any source, so
// a new case gets the second check without further work.
TEST_P(FacePlaces, AreInsideTheText) {
  const PlaceCase& c = GetParam();
  const Result result = run("m.a51", c.source);
  EXPECT_EQ(messages_of(result), c.messages) << result.console;
  // Every position of the record is inside its file: a line of the text
  // (a message may name the one after the last), a column of that line.
  const Record& r = result.record;
  auto lines = [&](int file) { return static_cast<int>(r.texts[static_cast<std::size_t>(file)].lines.size()); };
  for (const Diagnostic& d : r.diagnostics) {
    EXPECT_GE(d.line, 1);
    EXPECT_LE(d.line, lines(d.file) + 1);
    // Column 0 is in use for messages that point at no column, so only the upper bound is checked.
    // One past the line's length is allowed, the place just behind its last character.
    EXPECT_LE(d.column, static_cast<int>(r.texts[static_cast<std::size_t>(d.file)].line(d.line).size()) + 1);
    EXPECT_LE(d.offset, static_cast<int>(d.shown.size()));
  }
  for (const Statement& s : r.statements) EXPECT_LE(s.line, std::max(lines(s.file), 1));
  for (const Include& i : r.includes) EXPECT_LE(i.line, std::max(lines(i.file), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FacePlaces,
    testing::Values(
        PlaceCase{"a syntax error at its token", " mov a,,b\n", "m.a51:1:8 " + code(Code::syntax_error) + " syntax error\n"},
        PlaceCase{"an unknown label at its name", " ljmp nowhere\n",
                  "m.a51:1:7 " + code(Code::unknown_label) + " unknown label\n"},
        PlaceCase{"an include that cannot be opened", ".include \"none.inc\"\n",
                  "m.a51:1:0 " + code(Code::cant_open_include) + " can't open file none.inc\n"},
        // A string open to the end of the one line: the statement and the
        // message stay on the text's lines.
        PlaceCase{"a string open to the end", " DB \"abc\n",
                  "m.a51:2:0 " + code(Code::eof_in_string) + " end of file inside string\n"},
        // The include's name runs over the NUL to the file's end: the message
        // names the include's line, not a line past the text.
        PlaceCase{"an include name cut by a NUL", std::string(".include \"a.inc\0\n NOP\n", 22),
                  "m.a51:3:0 " + code(Code::eof_in_string) + " end of file inside string\n" + "m.a51:1:0 " +
                      code(Code::cant_open_include) + " can't open file a.inc\n"},
        // The second definition's message is given while the first line is
        // still the one shown: its offset stays inside that line.
        PlaceCase{"EQU without a text", "X EQU ; nothing\nY EQU \n",
                  "m.a51:1:0 " + code(Code::equ_missing) + " EQU missing Err3\nm.a51:1:3 " + code(Code::syntax_error) +
                      " syntax error\nm.a51:2:0 " + code(Code::equ_missing) + " EQU missing Err3\nm.a51:2:3 " +
                      code(Code::syntax_error) + " syntax error\n"},
        // An unclosed string at the line's end: its column is inside the line.
        PlaceCase{"an unclosed string at the end", " 'DBxy\n",
                  "m.a51:2:0 " + code(Code::eof_in_string) + " end of file inside string\nm.a51:2:0 " +
                      code(Code::syntax_error) + " syntax error\n"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FaceIncludes, GiveTheRangeOfTheNameOnTheLine) {
  const Result result = run("m.a51", "{ c } .include \"a.inc\" ; x\n.include \"a.inc\n", {{"a.inc", " nop\n"}});
  ASSERT_EQ(result.record.includes.size(), 2u) << result.console;
  EXPECT_EQ(result.record.includes[0].column, 16);
  EXPECT_EQ(result.record.includes[0].length, 7);
  EXPECT_EQ(result.record.includes[1].column, 10);  // open to the line's end
  EXPECT_EQ(result.record.includes[1].length, 6);
}

TEST(FaceSources, ANameThatCanOnlyBeAFolderNamesNoText) {
  // On the disk "i/" or "i/." is no file; a text in memory named "i" is no
  // more one of them.
  for (const char* name : {"i/", "i/.", "./i/"}) {
    const Result result = run("m.a51", std::string(".include \"") + name + "\"\n", {{"i", " nop\n"}});
    ASSERT_EQ(result.record.diagnostics.size(), 1u) << name;
    EXPECT_EQ(result.record.diagnostics[0].code, Code::cant_open_include) << name;
  }
  // The counterpart to the loop: a leading "./" still reaches the text named "i", so the failures
  // above come from the ending of the name and not from the text being out of reach.
  EXPECT_TRUE(run("m.a51", ".include \"./i\"\n", {{"i", " nop\n"}}).record.diagnostics.empty());
}

TEST(FaceStopped, HasTheCodeOfItsMessage) {
  // Built by hand, because run would enter a text for the main file, and this case needs it to
  // have none.
  Request request = request_for("missing.a51");
  request.sources.disk = false;
  const Result result = assemble(request);
  EXPECT_EQ(result.record.stopped, "can't open file missing.a51");
  EXPECT_EQ(result.record.stopped_code, Code::cant_open_file);
  // A stopped run still records its main file as number 0, with an empty, unopened text. at()
  // turns a missing entry into an exception where [] would be undefined.
  EXPECT_TRUE(result.record.texts.at(0).lines.empty());
  EXPECT_FALSE(result.record.texts.at(0).opened);
}

TEST(FaceEscaped, PutsEveryControlCharacterOnTheLine) {
  // The literals are split after \x01 and \x7F because a hex escape takes in every hex digit that
  // follows, and 'e' and 'f' are such digits. Control characters without a short form become \x
  // and two digits; a backslash already in the text stays single.
  EXPECT_EQ(escaped("a\nb\rc\td\x01" "e\x7F" "f\\n"), "a\\nb\\rc\\td\\x01e\\x7Ff\\n");
  EXPECT_EQ(escaped("plain 'text' ok"), "plain 'text' ok");
}

}  // namespace

namespace {

// The uses of a run's main file, one a line: "line:column kind name -> definition".
std::string uses_of(const Result& result) {
  // Indexed by the numeric value of UseKind, so the order must follow that enumeration.
  static const char* const kKinds[] = {"label", "local", "equ"};
  const Record& r = result.record;
  // uses() gets the tokens of all files, placed by file number, so names used in included files
  // are resolved and listed as well.
  std::vector<Tokens> all;
  for (int f = 0; f < static_cast<int>(r.files.size()); ++f) all.push_back(tokens(r, f));
  std::string out;
  for (const Use& u : uses(r, all)) {
    // Cuts the name out of the raw line by the recorded column and length, so a wrong range shows
    // as a wrong name. Columns count from 1 and substr from 0, hence the - 1.
    const std::string name = std::string(r.texts[static_cast<std::size_t>(u.file)].line(u.line).substr(
        static_cast<std::size_t>(u.column - 1), static_cast<std::size_t>(u.length)));
    std::string to = "none";
    // `definition` is an index into equs or into labels depending on the kind, so the kind has to
    // be looked at first; a negative one means that no definition was found.
    if (u.definition >= 0 && u.kind == UseKind::equ) {
      to = "equ at " + std::to_string(r.equs[static_cast<std::size_t>(u.definition)].line);
    } else if (u.definition >= 0) {
      to = "label at " + std::to_string(r.labels[static_cast<std::size_t>(u.definition)].line);
    }
    out += r.files[static_cast<std::size_t>(u.file)].name + ":" + std::to_string(u.line) + ":" +
           std::to_string(u.column) + " " + kKinds[static_cast<int>(u.kind)] + " " + name + " -> " + to + "\n";
  }
  return out;
}

TEST(FaceUses, ReachTheDefinitionsTheAssemblerTakes) {
  const Result result = run("m.a51",
                            "N equ 5\n"
                            "start: mov a,#N\n"
                            "_1:    djnz r2,_1b\n"
                            "       sjmp _1f\n"
                            "_1:    ljmp start\n"
                            "       ljmp nowhere\n"
                            ".include \"i.inc\"\n",
                            {{"i.inc", "       sjmp start\n_1:    sjmp _1b\n"}});
  EXPECT_EQ(uses_of(result),
            "m.a51:2:15 equ N -> equ at 1\n"
            "m.a51:3:16 local _1b -> label at 3\n"
            "m.a51:4:13 local _1f -> label at 5\n"
            "m.a51:5:13 label start -> label at 2\n"
            "m.a51:6:13 label nowhere -> none\n"
            "i.inc:1:13 label start -> label at 2\n"
            "i.inc:2:13 local _1b -> label at 2\n")
      << result.console;
}

}  // namespace
