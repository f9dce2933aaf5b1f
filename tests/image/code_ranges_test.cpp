// The code ranges that the HEX of a firmware build holds, read from the
// listings that tarnel itself writes: every byte but the fill of ORG, also
// where code bytes are 0FFh themselves.
#include "image/code_ranges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"

using tarnel::image::Range;

namespace {

struct Assembled {
  std::string listing;
  std::size_t image_size = 0;
};

// Assembles `source` with a listing in a scratch folder.
Assembled assemble(const std::string& source) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("prog.a51", source);
  tarnel::tests::RunResult run = scratch.run({"prog", "l"});
  EXPECT_EQ(run.status, 0) << run.console;
  return {scratch.read("prog.lst"), std::filesystem::file_size(scratch.path() / "prog.bin")};
}

struct RangeCase {
  const char* what;
  const char* source;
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
    {"DB strings and local labels, no ORG", "_1: DB 'ORG', 0FFh\n DW 0FFFFh\n", {{0x00, 0x06}}},
    {"only fill", "ORG 5\n", {}},
    {"nothing", "; no code\n", {}},
};

TEST(CodeRanges, EveryByteButTheFillOfOrg) {
  for (const auto& c : kRangeCases) {
    SCOPED_TRACE(c.what);
    Assembled a = assemble(c.source);
    tarnel::image::ListingRanges r = tarnel::image::read_listing(a.listing, a.image_size);
    EXPECT_TRUE(r.readable) << a.listing;
    EXPECT_EQ(r.code, c.code) << a.listing;
  }
}

TEST(CodeRanges, ListingOutOfStepIsNotRead) {
  // A source line too long for the listing leaves its bytes on the next
  // statement's line, after the padding: the listing no longer shows each
  // statement's bytes, and the HEX must then take the whole image.
  Assembled a = assemble("NOP\nDB 0FFh ; " + std::string(220, 'x') + "\nNOP\n");
  EXPECT_FALSE(tarnel::image::read_listing(a.listing, a.image_size).readable) << a.listing;

  EXPECT_TRUE(tarnel::image::read_listing("0000 00                                 NOP\n", 1).readable);
  EXPECT_FALSE(tarnel::image::read_listing("0000 00                                 NOP\n", 2).readable);
  const char* broken[] = {
      "0001 00                                 NOP\n",                          // does not start at 0
      "0000 FF FF FF FF FF FF FF FF FF FF FF FF \n",                            // bytes without their statement
      "0000 00 XY                              NOP\n",                          // not a byte field
      "0000 FF FF FF FF FF FF FF FF FF FF FF FF FF                    DB 1\n",  // 13 fields on a line
      "short\n",
  };
  for (const char* listing : broken) {
    SCOPED_TRACE(listing);
    EXPECT_FALSE(tarnel::image::read_listing(listing, 1).readable);
  }
}

TEST(CodeRanges, OrgStatementText) {
  struct {
    const char* text;
    bool org;
  } cases[] = {
      {"        ORG 0030h\n", true},
      {"org 10h ; comment\n", true},
      {"gap: Org 10h\n", true},
      {"gap : ORG 10h\n", true},
      {"_1:ORG 10h\n", true},
      {"{ a comment } ORG 10h\n", true},
      {" comment's end } ORG 10h\n", true},  // began inside a { } comment
      {"ORGAN: DB 0FFh\n", false},
      {"ORGX 10h\n", false},
      {"DB 0FFh ; ORG\n", false},
      {"DB '}' ; ORG\n", false},
      {"MOV R7,A // org\n", false},
      {"end } MOV R7,A\n", false},
      {"a: b: ORG 10h\n", false},
      {"; ORG 10h\n", false},
      {"\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tarnel::image::is_org_statement(c.text), c.org);
  }
}

}  // namespace
