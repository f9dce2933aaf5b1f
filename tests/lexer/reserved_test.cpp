// Holds the reserved word table and the directive table to the vocabulary:
// every word with its token and value, looked up in any letter case.
#include "lexer/reserved.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "lexer/tokens.h"

namespace {

using tarnel::directives;
using tarnel::is_directive;
using tarnel::is_reserved;
using tarnel::reserved;

struct Word {
  const char* s;
  // A plain number rather than a name from tokens.h, so a token that is renumbered there fails the
  // comparison.
  int token;
  int val;
};

// The whole vocabulary, written out independently of the table under test.
// clang-format off
constexpr Word kVocabulary[] = {
    // instruction mnemonics: the value is the opcode base
    {"acall", 291, 0x11}, {"add", 280, 0x24},   {"addc", 280, 0x34},  {"ajmp", 291, 0x01},
    {"anl", 283, 0x52},   {"call", 292, 0x12},  {"cjne", 294, 0xB4},  {"clr", 284, 0xC2},
    {"cpl", 284, 0xB2},   {"da", 277, 0xD4},    {"dec", 278, 0x14},   {"div", 279, 0x84},
    {"djnz", 295, 0xD5},  {"inc", 278, 0x04},   {"jb", 289, 0x20},    {"jbc", 289, 0x10},
    {"jc", 290, 0x40},    {"jmp", 293, 0x73},   {"jnb", 289, 0x30},   {"jnc", 290, 0x50},
    {"jnz", 290, 0x70},   {"jz", 290, 0x60},    {"lcall", 292, 0x12}, {"ljmp", 292, 0x02},
    {"mov", 286, 0x00},   {"movc", 287, 0x83},  {"movx", 288, 0xE0},  {"mul", 279, 0xA4},
    {"nop", 276, 0x00},   {"orl", 283, 0x42},   {"pop", 285, 0xD0},   {"push", 285, 0xC0},
    {"ret", 276, 0x22},   {"reti", 276, 0x32},  {"rl", 277, 0x23},    {"rlc", 277, 0x33},
    {"rr", 277, 0x03},    {"rrc", 277, 0x13},   {"setb", 284, 0xD2},  {"sjmp", 290, 0x80},
    {"subb", 280, 0x94},  {"swap", 277, 0xC4},  {"xch", 281, 0xC5},   {"xchd", 282, 0xD6},
    {"xrl", 283, 0x62},
    // registers and operand words
    {"a", 267, 0}, {"ab", 268, 0}, {"c", 269, 0}, {"r0", 274, 0}, {"r1", 274, 1},
    {"r2", 275, 2}, {"r3", 275, 3}, {"r4", 275, 4}, {"r5", 275, 5}, {"r6", 275, 6},
    {"r7", 275, 7}, {"dptr", 272, 0x83}, {"pc", 273, 0},
    // special function registers: the value is the direct address
    {"acc", 270, 0xE0},  {"b", 270, 0xF0},    {"psw", 270, 0xD0},  {"sp", 270, 0x81},
    {"dpl", 270, 0x82},  {"dph", 270, 0x83},  {"tmod", 270, 0x89}, {"p0", 270, 0x80},
    {"p1", 270, 0x90},   {"p2", 270, 0xA0},   {"p3", 270, 0xB0},   {"ip", 270, 0xB8},
    {"ie", 270, 0xA8},   {"tcon", 270, 0x88}, {"th0", 270, 0x8C},  {"tl0", 270, 0x8A},
    {"th1", 270, 0x8D},  {"tl1", 270, 0x8B},  {"scon", 270, 0x98}, {"sbuf", 270, 0x99},
    {"pcon", 270, 0x87},
    // bit names: the value is the bit address (PSW, P3, TCON, SCON, IE, IP)
    {"cy", 271, 0xD7},   {"ac", 271, 0xD6},   {"f0", 271, 0xD5},   {"rs1", 271, 0xD4},
    {"rs0", 271, 0xD3},  {"ov", 271, 0xD2},   {"p", 271, 0xD0},
    {"rd", 271, 0xB7},   {"wr", 271, 0xB6},   {"t1", 271, 0xB5},   {"t0", 271, 0xB4},
    {"int1", 271, 0xB3}, {"int0", 271, 0xB2}, {"txd", 271, 0xB1},  {"rxd", 271, 0xB0},
    {"tf1", 271, 0x8F},  {"tr1", 271, 0x8E},  {"tf0", 271, 0x8D},  {"tr0", 271, 0x8C},
    {"ie1", 271, 0x8B},  {"it1", 271, 0x8A},  {"ie0", 271, 0x89},  {"it0", 271, 0x88},
    {"sm0", 271, 0x9F},  {"sm1", 271, 0x9E},  {"sm2", 271, 0x9D},  {"ren", 271, 0x9C},
    {"tb8", 271, 0x9B},  {"rb8", 271, 0x9A},  {"ti", 271, 0x99},   {"ri", 271, 0x98},
    {"ea", 271, 0xAF},   {"es", 271, 0xAC},   {"et1", 271, 0xAB},  {"ex1", 271, 0xAA},
    {"et0", 271, 0xA9},  {"ex0", 271, 0xA8},
    {"ps", 271, 0xBC},   {"pt1", 271, 0xBB},  {"px1", 271, 0xBA},  {"pt0", 271, 0xB9},
    {"px0", 271, 0xB8},
    // keywords
    {"db", 261, 0},   {"dw", 262, 0},  {"data", 297, 0},  {"ds", 296, 0},
    {"org", 260, 0},  {"end", 299, 0}, {"width", 300, 0}, {"hb", 263, 0},
    {"lb", 264, 0},   {"<<", 265, 0},  {">>", 266, 0},
};
// clang-format on

std::string upper(std::string s) {
  // The cast matters because std::toupper is undefined for a negative char; lower and mixed do the
  // same.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every other letter upper case, from position `first`: ("mov", 1) -> "mOv".
std::string mixed(std::string s, std::size_t first) {
  // Letters at the skipped positions stay as given, so a lower case word is expected: ("addc", 0)
  // gives "AdDc", and a one-letter word with first = 1 comes back unchanged.
  for (std::size_t i = first; i < s.size(); i += 2)
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  return s;
}

TEST(ReservedTable, HoldsEachOf132WordsOnce) {
  EXPECT_EQ(std::size(kVocabulary), 132u);
  ASSERT_EQ(tarnel::kReservedCount, 132);
  std::set<std::string> words;
  for (const auto& e : reserved) {
    // The set holds std::string, so words are compared by their text and not by the address of the
    // literal; insert reports false for a word already there.
    EXPECT_TRUE(words.insert(e.s).second) << "twice: " << e.s;
    EXPECT_EQ(std::string(e.s), lower(e.s)) << "stored in lower case";
  }
}

TEST(ReservedTable, EveryWordHasItsTokenAndValue) {
  for (const auto& w : kVocabulary) {
    const int i = is_reserved(w.s);
    // These two checks stop the test at once, since an index of -1 or 132 would read outside the
    // table in the lines below.
    ASSERT_GE(i, 0) << w.s << " is not found";
    ASSERT_LT(i, 132) << w.s;
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(reserved[i].s, w.s);
    EXPECT_EQ(reserved[i].token, w.token) << w.s;
    EXPECT_EQ(reserved[i].val, w.val) << w.s;
  }
}

// The opposite direction of EveryWordHasItsTokenAndValue: that test finds a word the table lacks,
// this one a word the table has too many.
TEST(ReservedTable, EveryEntryIsAWordOfTheVocabulary) {
  std::set<std::string> vocabulary;
  for (const auto& w : kVocabulary) vocabulary.insert(w.s);
  for (int i = 0; i < 132; ++i) {
    EXPECT_TRUE(vocabulary.count(reserved[i].s)) << "unexpected word " << reserved[i].s;
    // Looking up an entry's own text must lead back to that same entry. If a word stood at 5 and
    // again at 9, one of the two lookups would give the other's index and fail.
    EXPECT_EQ(is_reserved(reserved[i].s), i) << reserved[i].s;
  }
}

TEST(ReservedTable, AnyLetterCaseFindsTheSameEntry) {
  // Only indexes are compared here; that the lower case word is found at all is held by
  // EveryWordHasItsTokenAndValue.
  for (const auto& w : kVocabulary) {
    const int i = is_reserved(w.s);
    EXPECT_EQ(is_reserved(upper(w.s)), i) << upper(w.s);
    // Starting at 0 and at 1 gives complementary patterns, "MoV" and "mOv", so each letter is
    // tried in both cases beside letters of the other case. The words << and >> have no letters
    // and stay as they are.
    EXPECT_EQ(is_reserved(mixed(w.s, 0)), i) << mixed(w.s, 0);
    EXPECT_EQ(is_reserved(mixed(w.s, 1)), i) << mixed(w.s, 1);
  }
  EXPECT_EQ(is_reserved("MoV"), is_reserved("mov"));
  EXPECT_EQ(is_reserved("Acc"), is_reserved("acc"));
}

TEST(ReservedTable, OtherWordsAreNotReserved) {
  // Near misses of real words: one letter too many (movv) or too few (mo), a blank or newline
  // attached, a number out of the series (r8, p4), and the empty string. "include" is absent here
  // because it belongs to the directive table.
  for (const char* s :
       {"",   "equ", "EQU", "include", "INCLUDE", "f1", "t2", "r8",    "loop", "movv", "mo",  "accc", "dptr0",
        "_1", "<",   ">",   "<>",      "<<<",     "a ", " a", "nop\n", "Equ",  "dseg", "ie2", "p4",   "c1"})
    EXPECT_EQ(is_reserved(s), -1) << '"' << s << '"';
  // A long word that begins with the reserved word "a" must not match on its start.
  EXPECT_EQ(is_reserved(std::string(255, 'a')), -1);
}

TEST(ReservedTable, ShortWordsThatCanNeverNameALabel) {
  for (const char* s : {"a", "b", "c", "p", "ac", "ov", "ti", "ri", "es", "ea", "ps", "rd", "wr", "sp"})
    EXPECT_GE(is_reserved(s), 0) << s;
  // With the numbers in kVocabulary these lines tie the names to the values: A is 267, NR is 270
  // and NB is 271. They also keep apart words that begin alike, the register ie (NR) and the bit
  // ie0 (NB).
  EXPECT_EQ(reserved[is_reserved("A")].token, tarnel::A);
  EXPECT_EQ(reserved[is_reserved("ACC")].token, tarnel::NR);
  EXPECT_EQ(reserved[is_reserved("ie")].token, tarnel::NR);
  EXPECT_EQ(reserved[is_reserved("IE0")].token, tarnel::NB);
}

TEST(DirectiveTable, OnlyLowerCaseIncludeIsADirective) {
  EXPECT_EQ(is_directive("include"), 0);
  // 298 is used by no word of kVocabulary, so the token alone tells a directive from a reserved
  // word.
  EXPECT_EQ(directives[0].token, 298);
  EXPECT_EQ(directives[0].val, 0);
  EXPECT_STREQ(directives[0].s, "include");
  // Unlike is_reserved, this lookup depends on letter case. Words of the other table, such as db
  // and mov, must not be found here either.
  for (const char* s : {"INCLUDE", "Include", "includE", "includes", "includ", "", "db", "mov", "equ"})
    EXPECT_EQ(is_directive(s), -1) << '"' << s << '"';
}

}  // namespace
