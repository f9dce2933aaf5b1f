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

// Runs `source` as prog.a51 from memory, its outputs in memory.
tarnel::face::Result assemble(const std::string& source) {
  tarnel::face::Request request = tarnel::face::request_for("prog", true);
  request.sources.disk = false;
  request.sources.texts["prog.a51"] = source;
  return tarnel::face::assemble(request);
}

struct RangeCase {
  const char* what;
  std::string source;
  std::vector<Range> code;
};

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

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.what; }

class CodeRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(CodeRanges, EveryByteButTheFillOfOrg) {
  const RangeCase& c = GetParam();
  const tarnel::face::Result r = assemble(c.source);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::optional<std::vector<Range>> code = tarnel::image::code_ranges(r.record, r.image.size());
  ASSERT_TRUE(code) << r.listing;
  EXPECT_EQ(*code, c.code) << r.listing;
  // Outside the ranges the image holds only the fill.
  std::size_t at = 0;
  for (const Range& range : *code) {
    EXPECT_EQ(r.image.substr(at, range.begin - at).find_first_not_of('\xFF'), std::string::npos);
    at = range.end;
  }
  EXPECT_EQ(r.image.substr(at).find_first_not_of('\xFF'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sources, CodeRanges, testing::ValuesIn(kRangeCases));

TEST(CodeRangesOfRecord, NothingWithoutPassTwoOrWhenTheBytesDoNotAddUp) {
  const tarnel::face::Result failed = assemble("NOP\nMOV A,\n");
  EXPECT_EQ(failed.record.pass, 1);
  EXPECT_FALSE(tarnel::image::code_ranges(failed.record, failed.image.size()));

  const tarnel::face::Result r = assemble("NOP\nORG 3\nNOP\n");
  ASSERT_EQ(r.image.size(), 4u);
  EXPECT_TRUE(tarnel::image::code_ranges(r.record, 4));
  EXPECT_FALSE(tarnel::image::code_ranges(r.record, 5));
  EXPECT_FALSE(tarnel::image::code_ranges(r.record, 3));
  EXPECT_FALSE(tarnel::image::code_ranges(tarnel::face::Record{}, 0));
}

}  // namespace
