// The debugger's numbers, base64 and serial text, each as a table of cases.
#include "dap/values.h"

#include <gtest/gtest.h>

namespace tarnel::dap {
namespace {

// Checks the conversions with GoogleTest, mostly by exact results. Numbers and base64 run as
// parameterized suites, where one test body is applied to each row of a table; the hexadecimal,
// refusal and serial text checks are plain tests. An expected empty optional marks input that must
// be refused.
struct NumberCase {
  const char* text;
  unsigned largest;
  std::optional<unsigned> value;
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, ReadAsTheAssemblerWritesThem) {
  EXPECT_EQ(parse_number(GetParam().text, GetParam().largest), GetParam().value) << GetParam().text;
}

// The limit is inclusive: 0FFh passes at FFh and 100h does not. The twenty nines must be refused
// without wrapping round to a small value.
INSTANTIATE_TEST_SUITE_P(Table, Numbers, ::testing::Values(
    NumberCase{"0FFh", 0xFF, 0xFF}, NumberCase{"5fH", 0xFF, 0x5F}, NumberCase{"0x5F", 0xFF, 0x5F},
    NumberCase{"95", 0xFF, 95}, NumberCase{"0101b", 0xFF, 5}, NumberCase{"17o", 0xFF, 15},
    NumberCase{"17q", 0xFF, 15}, NumberCase{"99d", 0xFF, 99}, NumberCase{"100h", 0xFF, std::nullopt},
    NumberCase{"0FFFFh", 0xFFFF, 0xFFFF}, NumberCase{"10000h", 0xFFFF, std::nullopt},
    NumberCase{"99999999999999999999", 0xFFFF, std::nullopt}, NumberCase{"FFh", 0xFF, std::nullopt},
    NumberCase{"", 0xFF, std::nullopt}, NumberCase{"0x", 0xFF, std::nullopt}, NumberCase{"h", 0xFF, std::nullopt},
    NumberCase{"12b", 0xFF, std::nullopt}, NumberCase{"1 2", 0xFF, std::nullopt}, NumberCase{"-1", 0xFF, std::nullopt}));

TEST(Hex, HasTheLeadingZeroBeforeALetter) {
  EXPECT_EQ(hex(0x5F), "5Fh");
  EXPECT_EQ(hex(0xFF), "0FFh");
  EXPECT_EQ(hex(0x30, 4), "0030h");
  EXPECT_EQ(hex(0xDC00, 4), "0DC00h");
}

struct Base64Case {
  std::string bytes, text;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, GoesBothWays) {
  EXPECT_EQ(base64_encode(GetParam().bytes), GetParam().text);
  EXPECT_EQ(base64_decode(GetParam().text), GetParam().bytes);
}

// The explicit length 3 keeps the leading NUL, which would otherwise end the string at once.
INSTANTIATE_TEST_SUITE_P(Table, Base64, ::testing::Values(
    Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
    Base64Case{std::string("\x00\xFF\x80", 3), "AP+A"}, Base64Case{"\x01\x02\x03\x04", "AQIDBA=="}));

TEST(Base64, RefusesWhatIsNone) {
  // Covers characters outside the alphabet, data after padding, and three padding signs.
  for (const char* text : {"!!", "Zg=a", "Z===", "Zg==Zg", "\xC3\xA9"}) EXPECT_FALSE(base64_decode(text)) << text;
}

TEST(SerialText, IsOneCharacterPerByteBothWays) {
  const std::string all = [] {
    std::string s;
    // All 256 values, so both the one-byte and the two-byte forms make the round trip.
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
  }();
  EXPECT_EQ(text_as_bytes(bytes_as_text(all)), all);
  EXPECT_EQ(bytes_as_text("\xE9"), "\xC3\xA9");
  // The lead byte E2h starts a three-byte character, above what one byte can hold.
  EXPECT_FALSE(text_as_bytes("\xE2\x82\xAC"));  // U+20AC
  EXPECT_FALSE(text_as_bytes("\xC3"));          // cut short
}

}  // namespace
}  // namespace tarnel::dap
