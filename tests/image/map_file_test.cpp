// The map of an image, from the record of a run from memory: labels by
// address (code, internal RAM, local), every name by name, EQU texts with
// their control characters escaped, and the code ranges.
#include "image/map_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/face.h"

namespace {

// The map is the entire expected text, compared as one string, so column widths, blank lines and
// the choice of byte or bytes count as well.
struct MapCase {
  const char* what;
  std::string source;
  std::string map;
};

// DATA 30h places buf without moving the code, so zeta is at 0000h; ORG 10h puts alpha's one byte
// last in an image of 17 bytes, 4 of them code. Names sort by byte value: T, then the underscore,
// then small letters. TAB's escaped text is seven characters long and widens the Value column of
// the second table only. Range ends are printed inclusive: 3 bytes from 0 read 0000h - 0002h.
const MapCase kMapCases[] = {
    {"labels of every kind by address and by name, an EQU text with a control character, ORG fill left out",
     "TAB     EQU 1\x01+2\n"
     "        DATA 30h\n"
     "buf:    DS 4\n"
     "zeta:   NOP\n"
     "_1:     SJMP _1b\n"
     "        ORG 10h\n"
     "alpha:  DB 0FFh\n",
     "Labels by address\n"
     "  Name   Value  Kind   Defined at\n"
     "  zeta   0000h  code   prog.a51:4\n"
     "  _1     0001h  local  prog.a51:5\n"
     "  alpha  0010h  code   prog.a51:7\n"
     "  buf    0030h  ds     prog.a51:3\n"
     "\n"
     "Labels and EQU names by name\n"
     "  Name   Value    Kind   Defined at\n"
     "  TAB    1\\x01+2  equ    prog.a51:1\n"
     "  _1     0001h    local  prog.a51:5\n"
     "  alpha  0010h    code   prog.a51:7\n"
     "  buf    0030h    ds     prog.a51:3\n"
     "  zeta   0000h    code   prog.a51:4\n"
     "\n"
     "Code ranges (image bytes, as the HEX holds them)\n"
     "  0000h - 0002h  3 bytes\n"
     "  0010h - 0010h  1 byte\n"
     "  4 bytes of code in an image of 17 bytes\n"},
    {"no names and no code", "; nothing\n",
     "Labels by address\n"
     "  Name  Value  Kind   Defined at\n"
     "  (none)\n"
     "\n"
     "Labels and EQU names by name\n"
     "  Name  Value  Kind   Defined at\n"
     "  (none)\n"
     "\n"
     "Code ranges (image bytes, as the HEX holds them)\n"
     "  (none)\n"
     "  0 bytes of code in an image of 0 bytes\n"},
};

class MapFile : public testing::TestWithParam<MapCase> {};

TEST_P(MapFile, ListsTheNamesAndTheCode) {
  const MapCase& c = GetParam();
  tarnel::face::Request request = tarnel::face::request_for("prog");
  request.sources.disk = false;
  request.sources.texts["prog.a51"] = c.source;
  const tarnel::face::Result result = tarnel::face::assemble(request);
  ASSERT_EQ(result.status, 0) << result.console;
  // The cases are instantiated without a name generator, so a test's name ends in an index and
  // c.what tells which case failed.
  EXPECT_EQ(tarnel::image::map_text(result.record, {"prog.a51"}, result.image.size()), c.map) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, MapFile, testing::ValuesIn(kMapCases));

}  // namespace
