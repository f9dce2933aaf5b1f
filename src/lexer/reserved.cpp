// The reserved word and directive tables, and their lookups. The reserved
// words are found through a hash index built at compile time in which no
// two words share a slot; every word occurs once, so the index returns the
// entry a linear search would.
#include "lexer/reserved.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "lexer/tokens.h"

namespace tarnel {

// clang-format off
constexpr token_val reserved[kReservedCount] = {
    // instruction mnemonics: the value is the opcode base
    {JP12, 0x11, "acall"}, {AS, 0x24, "add"},     {AS, 0x34, "addc"},    {JP12, 0x01, "ajmp"},
    {LF, 0x52, "anl"},     {JP16, 0x12, "call"},  {CJNE, 0xB4, "cjne"},  {BOP, 0xC2, "clr"},
    {BOP, 0xB2, "cpl"},    {B1A, 0xD4, "da"},     {INCDEC, 0x14, "dec"}, {MD, 0x84, "div"},
    {DJNZ, 0xD5, "djnz"},  {INCDEC, 0x04, "inc"}, {JPB, 0x20, "jb"},     {JPB, 0x10, "jbc"},
    {JP8, 0x40, "jc"},     {JMP, 0x73, "jmp"},    {JPB, 0x30, "jnb"},    {JP8, 0x50, "jnc"},
    {JP8, 0x70, "jnz"},    {JP8, 0x60, "jz"},     {JP16, 0x12, "lcall"}, {JP16, 0x02, "ljmp"},
    {MOV, 0x00, "mov"},    {MOVC, 0x83, "movc"},  {MOVX, 0xE0, "movx"},  {MD, 0xA4, "mul"},
    {B1, 0x00, "nop"},     {LF, 0x42, "orl"},     {PP, 0xD0, "pop"},     {PP, 0xC0, "push"},
    {B1, 0x22, "ret"},     {B1, 0x32, "reti"},    {B1A, 0x23, "rl"},     {B1A, 0x33, "rlc"},
    {B1A, 0x03, "rr"},     {B1A, 0x13, "rrc"},    {BOP, 0xD2, "setb"},   {JP8, 0x80, "sjmp"},
    {AS, 0x94, "subb"},    {B1A, 0xC4, "swap"},   {XCH, 0xC5, "xch"},    {XCHD, 0xD6, "xchd"},
    {LF, 0x62, "xrl"},
    // registers and operand words
    {A, 0, "a"},     {AB, 0, "ab"},   {C, 0, "c"},     {R01, 0, "r0"},  {R01, 1, "r1"},
    {R27, 2, "r2"},  {R27, 3, "r3"},  {R27, 4, "r4"},  {R27, 5, "r5"},  {R27, 6, "r6"},
    {R27, 7, "r7"},  {DPTR, 0x83, "dptr"},              {PC, 0, "pc"},
    // special function registers: the value is the direct address
    {NR, 0xE0, "acc"},  {NR, 0xF0, "b"},    {NR, 0xD0, "psw"},  {NR, 0x81, "sp"},
    {NR, 0x82, "dpl"},  {NR, 0x83, "dph"},  {NR, 0x89, "tmod"}, {NR, 0x80, "p0"},
    {NR, 0x90, "p1"},   {NR, 0xA0, "p2"},   {NR, 0xB0, "p3"},   {NR, 0xB8, "ip"},
    {NR, 0xA8, "ie"},   {NR, 0x88, "tcon"}, {NR, 0x8C, "th0"},  {NR, 0x8A, "tl0"},
    {NR, 0x8D, "th1"},  {NR, 0x8B, "tl1"},  {NR, 0x98, "scon"}, {NR, 0x99, "sbuf"},
    {NR, 0x87, "pcon"},
    // bit names: the value is the bit address
    {NB, 0xD7, "cy"},   {NB, 0xD6, "ac"},   {NB, 0xD5, "f0"},   {NB, 0xD4, "rs1"},
    {NB, 0xD3, "rs0"},  {NB, 0xD2, "ov"},   {NB, 0xD0, "p"},
    {NB, 0xB7, "rd"},   {NB, 0xB6, "wr"},   {NB, 0xB5, "t1"},   {NB, 0xB4, "t0"},
    {NB, 0xB3, "int1"}, {NB, 0xB2, "int0"}, {NB, 0xB1, "txd"},  {NB, 0xB0, "rxd"},
    {NB, 0x8F, "tf1"},  {NB, 0x8E, "tr1"},  {NB, 0x8D, "tf0"},  {NB, 0x8C, "tr0"},
    {NB, 0x8B, "ie1"},  {NB, 0x8A, "it1"},  {NB, 0x89, "ie0"},  {NB, 0x88, "it0"},
    {NB, 0x9F, "sm0"},  {NB, 0x9E, "sm1"},  {NB, 0x9D, "sm2"},  {NB, 0x9C, "ren"},
    {NB, 0x9B, "tb8"},  {NB, 0x9A, "rb8"},  {NB, 0x99, "ti"},   {NB, 0x98, "ri"},
    {NB, 0xAF, "ea"},   {NB, 0xAC, "es"},   {NB, 0xAB, "et1"},  {NB, 0xAA, "ex1"},
    {NB, 0xA9, "et0"},  {NB, 0xA8, "ex0"},
    {NB, 0xBC, "ps"},   {NB, 0xBB, "pt1"},  {NB, 0xBA, "px1"},  {NB, 0xB9, "pt0"},
    {NB, 0xB8, "px0"},
    // keywords
    {DB, 0, "db"},       {DW, 0, "dw"},    {DATA, 0, "data"},   {DS, 0, "ds"},
    {ORG, 0, "org"},     {END, 0, "end"},  {WIDTH, 0, "width"}, {HB, 0, "hb"},
    {LB, 0, "lb"},       {SHIFTL, 0, "<<"}, {SHIFTR, 0, ">>"},
};
// clang-format on

const token_val directives[1] = {{INCLUDE, 0, "include"}};

namespace {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The key is_reserved_in makes of a word.
constexpr std::uint64_t key_of(std::string_view s) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < s.size(); ++i) key |= std::uint64_t{static_cast<unsigned char>(s[i]) | 0x20u} << (8 * i);
  return key;
}

constexpr std::array<ReservedSlot, kReservedSlots> build_slots() {
  std::array<ReservedSlot, kReservedSlots> slots{};
  for (int i = 0; i < kReservedCount; ++i) {
    if (std::string_view(reserved[i].s).size() > kLongestWord) throw "a reserved word longer than kLongestWord";
    const std::uint64_t key = key_of(reserved[i].s);
    ReservedSlot& slot = slots[reserved_slot(key)];
    if (slot.key != 0) throw "two reserved words share a slot: choose another kReservedMultiplier";
    slot = {key, static_cast<std::int16_t>(i), reserved[i].token, reserved[i].val};
  }
  return slots;
}

}  // namespace

constinit const std::array<ReservedSlot, kReservedSlots> kReservedIndex = build_slots();

// Any bytes at all: the entry the index offers is taken only when the word
// equals it letter for letter, in any case.
int is_reserved(std::string_view s) {
  if (s.empty() || s.size() > kLongestWord) return -1;
  char word[8] = {};
  std::copy(s.begin(), s.end(), word);
  const int i = is_reserved_in(word, s.size());
  if (i < 0) return -1;
  const std::string_view entry = reserved[i].s;
  if (entry.size() != s.size()) return -1;
  for (std::size_t k = 0; k < s.size(); ++k)
    if (lower(s[k]) != entry[k]) return -1;
  return i;
}

int is_directive(std::string_view s) {
  for (int i = 0; i < 1; ++i)
    if (s == directives[i].s) return i;
  return -1;
}

}  // namespace tarnel
