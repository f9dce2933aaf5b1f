// The EQU name index: the first definition of a name counts, words are found
// by all of their bytes however long, and the first-byte tests find every
// byte a name starts with.
#include "input/equ_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnel {
namespace {

// The text of the entry a word finds, or "-" when it finds none. The word
// sits in a line with other bytes after it, as substitution finds it.
std::string text_for(const EquNames& names, const std::string& word) {
  const std::string line = word + "XYZXYZXYZ";
  const int i = word.size() == 1 ? names.find_single(static_cast<unsigned char>(word[0]))
                                 : names.find_word(line.data(), word.size());
  if (i < 0) return "-";
  const EquNames::Entry& entry = names.entry(i);
  return entry.padded_text.substr(0, static_cast<std::size_t>(entry.text_length));
}

TEST(EquNames, TheFirstDefinitionOfANameCounts) {
  EquNames names;
  names.add("COUNT", "10");
  names.add("COUNT", "20");
  names.add("X", "1");
  names.add("X", "2");
  EXPECT_EQ(text_for(names, "COUNT"), "10");
  EXPECT_EQ(text_for(names, "X"), "1");
  EXPECT_EQ(text_for(names, "count"), "-");  // case matters
  EXPECT_EQ(names.longest_text(), 2);
}

// a, then `n` times `fill`, then b.
std::string name_of(const std::string& a, std::size_t n, char fill, const std::string& b) {
  std::string name = a;
  name.append(n, fill);
  name.append(b);
  return name;
}

std::string text_number(std::size_t i) { return std::string("t").append(std::to_string(i)); }

TEST(EquNames, WordsAreFoundByAllOfTheirBytes) {
  // Names that share their length, their first and their last eight bytes,
  // and lengths past 63, which share one bit of the length filter.
  const std::string head = "HEAD_of_", tail = "_of_TAIL";
  std::vector<std::string> added;
  for (const std::size_t middle : {1, 2, 9, 47, 48, 60, 61, 62}) {
    added.push_back(name_of(head, middle, 'a', tail));
    added.push_back(name_of(head, middle - 1, 'a', "b" + tail));
  }
  for (const std::string name : {"AB", "ABC", "A_1", "EIGHT_CH", "SIXTEEN_BYTES_16"}) added.push_back(name);
  EquNames names;
  for (std::size_t i = 0; i < added.size(); ++i) names.add(added[i], text_number(i));
  for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(text_for(names, added[i]), text_number(i)) << i;
  for (const std::string& unknown : {name_of(head, 1, 'c', tail), name_of(head, 47, 'a', "c" + tail), std::string("A"),
                                     std::string("AC"), std::string("EIGHT_CX"), std::string("SIXTEEN_BYTES_17")})
    EXPECT_EQ(text_for(names, unknown), "-") << unknown;
}

TEST(EquNames, BlankNamesAreRecordedButStartNoName) {
  EquNames names;
  names.add(" ", "b");
  names.add(";", "s");
  names.add("LOOP", "l");
  EXPECT_EQ(text_for(names, " "), "b");
  EXPECT_FALSE(names.starts_name(' '));
  EXPECT_TRUE(names.starts_name(';'));
  EXPECT_TRUE(names.starts_name('L'));
  EXPECT_FALSE(names.starts_name('O'));
}

#if defined(__SSE2__)
// The bytes of v that the index's first-byte test marks.
std::string marked(const EquNames& names, const std::string& bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
  const __m128i hits = names.first_byte_test() == EquNames::FirstByteTest::kFewBytes ? names.few_bytes().hits(v)
                                                                                     : names.byte_range().hits(v);
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
  std::string out;
  for (int i = 0; i < 16; ++i)
    if (mask & (1u << i)) out += bytes[i];
  return out;
}

TEST(EquNames, FirstByteTestsMarkEveryFirstByte) {
  const std::string line = "MOV A,#K ; P Z\x80\xFF";
  struct Case {
    std::vector<std::string> names;
    EquNames::FirstByteTest test;
    std::string marked;  // the bytes of `line` marked, in order
  };
  const std::vector<Case> cases = {
      {{}, EquNames::FirstByteTest::kFewBytes, "\xFF"},  // nothing but the byte starts_name turns away
      {{"K"}, EquNames::FirstByteTest::kFewBytes, "K"},
      {{"K", "MOV", ";", "Z"}, EquNames::FirstByteTest::kFewBytes, "MK;Z"},
      {{"K", "MOV", ";", "Z", "#"}, EquNames::FirstByteTest::kByteRange, "MOVA,#K;PZ"},  // '#' to 'Z'
      {{"P", "\x80"}, EquNames::FirstByteTest::kFewBytes, "P\x80"},
  };
  for (const Case& c : cases) {
    EquNames names;
    for (const std::string& name : c.names) names.add(name, "x");
    EXPECT_EQ(names.first_byte_test(), c.test) << c.marked;
    EXPECT_EQ(marked(names, line), c.marked);
  }
}
#endif

}  // namespace
}  // namespace tarnel
