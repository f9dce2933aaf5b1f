// The code ranges that the HEX of a firmware build holds, taken from the
// record of the run: every byte but the fill of ORG, also where code bytes
// are 0FFh themselves and where the listing cannot show them.
#include "image/code_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/face.h"

using tarnel::image::Range;

namespace {

// Runs `source` as prog.a51 from memory, its outputs in memory; with
// `compact`, the record tarnel-image keeps without --check.
tarnel::face::Result assemble(const std::string& source, bool compact = false) {
  // With disk off, prog.a51 is found by its key in texts. A full and a compact run of one source
  // differ only in compact and texts.
  tarnel::face::Request request = tarnel::face::request_for("prog", true);
  request.sources.disk = false;
  request.sources.texts["prog.a51"] = source;
  request.compact = compact;
  request.texts = !compact;
  return tarnel::face::assemble(request);
}

// The ranges are ascending, half open and counted in image bytes from 0: LJMP at 0 takes bytes 0
// to 2 and so gives {0x00, 0x03}.
struct RangeCase {
  const char* what;
  std::string source;
  std::vector<Range> code;
};

// In the first case ORG 0030h fills 0Ch to 2Fh, and the 1 + 4 bytes from 0040h end before 45h,
// though four of them are 0FFh. An ORG splits a range only if it leaves fill: with a NOP at 10h,
// ORG 11h moves nothing and {0x10, 0x12} stays whole.
const RangeCase kRangeCases[] = {
    {"vectors, a labelled ORG in lower case, code bytes 0FFh beside fill",
     "        ORG 0000h\n"
     "        LJMP start\n"
     "        ORG 000Bh\n"
     "        RETI\n"
     "gap:    org 0030h           { 36 bytes of fill: three full byte lines }\n"
     "start:  MOV R7,A            ; 0FFh\n"
     "        SJMP start\n"
     "        ORG 0040h\n"
     "        DB 0FFh\n"
     "table:  DB 0FFh, 0FFh, 01h, 0FFh\n",
     {{0x00, 0x03}, {0x0B, 0x0C}, {0x30, 0x33}, {0x40, 0x45}}},
    {"a one-byte ORG gap keeps its two ranges apart", "NOP\nORG 2\nNOP\n", {{0x00, 0x01}, {0x02, 0x03}}},
    {"a one-byte ORG gap between bytes 0FFh", "MOV R7,A\nORG 2\nDB 0FFh\n", {{0x00, 0x01}, {0x02, 0x03}}},
    {"twelve and thirteen bytes 0FFh of DB",
     "DB 0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh\n"
     "ORG 20h\n"
     "DB 0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh,0FFh\n",
     {{0x00, 0x0C}, {0x20, 0x2D}}},
    {"ORG first, and an ORG that stays where it is", "ORG 10h\nNOP\nORG 11h\nMOV R7,A\n", {{0x10, 0x12}}},
    {"a { } comment begun on an earlier line ends on the ORG line",
     "NOP\n{ a comment\n  over two lines } ORG 8\nNOP\n",
     {{0x00, 0x01}, {0x08, 0x09}}},
    {"a { } comment that mentions ORG ends on a code line of byte 0FFh", "NOP\n{ org\n } MOV R7,A\n", {{0x00, 0x02}}},
    {"an ORG whose address stands on a later line, past a { } comment",
     "NOP\nORG { the\n vector } 8\nNOP\n",
     {{0x00, 0x01}, {0x08, 0x09}}},
    {"an ORG through an EQU name", "VEC EQU 4\nNOP\nORG VEC\nNOP\n", {{0x00, 0x01}, {0x04, 0x05}}},
    {"a source line too long for the listing",
     "NOP\nORG 4 ; " + std::string(220, 'x') + "\nDB 0FFh\nNOP\n",
     {{0x00, 0x01}, {0x04, 0x06}}},
    {"code that runs past 64 KB counts in image bytes",
     "NOP\nORG 0FFF0h\n" +
         [] {
           // 40 one-byte NOPs from 0FFF0h end at 0FFF0h + 28h = 10018h; the offset counts on where
           // a 16-bit address would wrap to 0018h.
           std::string nops;
           for (int i = 0; i < 40; ++i) nops += "NOP\n";
           return nops;
         }(),
     {{0x00, 0x01}, {0xFFF0, 0x10018}}},
    {"DB strings and local labels, no ORG", "_1: DB 'ORG', 0FFh\n DW 0FFFFh\n", {{0x00, 0x06}}},
    {"DS moves no code", "NOP\nbuf: DS 4\nNOP\n", {{0x00, 0x02}}},
    {"only fill", "ORG 5\n", {}},
    {"nothing", "; no code\n", {}},
};

// GoogleTest finds this by argument type and prints the description as the test's parameter;
// without it the struct would appear as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.what; }

class CodeRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(CodeRanges, EveryByteButTheFillOfOrg) {
  const RangeCase& c = GetParam();
  const tarnel::face::Result r = assemble(c.source);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::optional<std::vector<Range>> code = tarnel::image::code_ranges(r.record, r.image.size());
  // No value means a refusal, while an empty vector is the right answer for a source without code.
  // Stopping here also keeps the dereferences below valid.
  ASSERT_TRUE(code) << r.listing;
  EXPECT_EQ(*code, c.code) << r.listing;
  // Outside the ranges the image holds only the fill.
  std::size_t at = 0;
  for (const Range& range : *code) {
    // Only the gaps are held to 0FFh, since code bytes may have that value too. Ascending ranges
    // keep begin - at from wrapping.
    EXPECT_EQ(r.image.substr(at, range.begin - at).find_first_not_of('\xFF'), std::string::npos);
    at = range.end;
  }
  EXPECT_EQ(r.image.substr(at).find_first_not_of('\xFF'), std::string::npos);
}

TEST_P(CodeRanges, TheSameFromACompactRecord) {
  const RangeCase& c = GetParam();
  const tarnel::face::Result full = assemble(c.source);
  const tarnel::face::Result compact = assemble(c.source, true);
  ASSERT_EQ(compact.status, 0) << compact.console;
  EXPECT_EQ(compact.console, full.console);
  EXPECT_EQ(compact.image, full.image);
  EXPECT_EQ(compact.listing, full.listing);
  // With statements and code both empty, the ranges cannot be rebuilt from them and must come from
  // what the compact record still keeps.
  EXPECT_TRUE(compact.record.statements.empty());
  EXPECT_TRUE(compact.record.code.empty());
  EXPECT_EQ(compact.record.image_bytes, compact.image.size());
  const std::optional<std::vector<Range>> code = tarnel::image::code_ranges(compact.record, compact.image.size());
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Sources, CodeRanges, testing::ValuesIn(kRangeCases));

// What a compact record keeps does not grow with the statements, the
// includes of one file or the cuts; its messages stop at a limit, counted.
TEST(CompactRecord, KeepsWhatDoesNotGrowWithTheSource) {
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "NOP\nMOV A,#300\n.include \"part.inc\"\n";
  source += ".include \"gone.inc\"\n.include \"gone.inc\"\n";
  tarnel::face::Request request = tarnel::face::request_for("prog");
  request.sources.disk = false;
  request.sources.texts["prog.a51"] = source;
  request.sources.texts["part.inc"] = "DB 1\n";
  request.texts = false;
  request.compact = true;
  request.max_diagnostics = 1;
  const tarnel::face::Result r = tarnel::face::assemble(request);
  const tarnel::face::Record& record = r.record;
  EXPECT_TRUE(record.statements.empty());
  EXPECT_TRUE(record.cuts.empty());
  ASSERT_EQ(record.ranges.size(), 0u) << "no pass 2: the missing include is an error";
  ASSERT_EQ(record.includes.size(), 2u);
  EXPECT_EQ(record.includes[0].target, "part.inc");
  EXPECT_EQ(record.includes[0].line, 3);
  EXPECT_EQ(record.includes[1].target, "gone.inc");
  EXPECT_EQ(record.includes[1].target_file, -1);
  // The two failed includes give two errors; the limit of 1 keeps the first and only counts the
  // second.
  ASSERT_EQ(record.diagnostics.size(), 1u);
  EXPECT_EQ(record.diagnostics[0].line, 60001);
  EXPECT_EQ(record.diagnostics[0].code, tarnel::face::Code::cant_open_include);
  EXPECT_EQ(record.diagnostics_dropped, 1u);

  // The same request now finds gone.inc, so pass 2 runs. Each round emits 1 + 2 + 1 bytes and
  // gone.inc adds one byte twice, 80002 in all; with no ORG among them they form one range.
  request.sources.texts["gone.inc"] = "NOP\n";
  const tarnel::face::Result whole = tarnel::face::assemble(request);
  ASSERT_EQ(whole.status, 0) << whole.console;
  EXPECT_EQ(whole.record.ranges.size(), 1u);
  EXPECT_EQ(whole.record.image_bytes, whole.image.size());
  EXPECT_EQ(whole.record.includes.size(), 2u);
  EXPECT_TRUE(whole.record.diagnostics.empty());
}

TEST(CodeRangesOfRecord, NothingWithoutPassTwoOrWhenTheBytesDoNotAddUp) {
  const tarnel::face::Result failed = assemble("NOP\nMOV A,\n");
  EXPECT_EQ(failed.record.pass, 1);
  EXPECT_FALSE(tarnel::image::code_ranges(failed.record, failed.image.size()));

  // NOP, two bytes of fill and NOP make 4 bytes; a size one above or one below is refused rather
  // than answered with ranges that do not fit the image.
  const tarnel::face::Result r = assemble("NOP\nORG 3\nNOP\n");
  ASSERT_EQ(r.image.size(), 4u);
  EXPECT_TRUE(tarnel::image::code_ranges(r.record, 4));
  EXPECT_FALSE(tarnel::image::code_ranges(r.record, 5));
  EXPECT_FALSE(tarnel::image::code_ranges(r.record, 3));
  // The size is 0 here, yet a record of no run is refused, which tells it apart from a source
  // without code.
  EXPECT_FALSE(tarnel::image::code_ranges(tarnel::face::Record{}, 0));
}

}  // namespace
