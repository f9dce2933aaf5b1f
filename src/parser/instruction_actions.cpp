// Actions of the instruction rules: each emits the bytes of one operand form.
// v[1] is the mnemonic's opcode base; the opcode adds a fixed offset for the
// form and, where the form names one, the register number.
#include <array>
#include <iterator>

#include "base/diagnostics.h"
#include "base/messages.h"
#include "output/output.h"
#include "parser/actions.h"
#include "parser/rule_names.h"

namespace tarnel {
namespace {

// The operand fields of the instruction forms that encode a value as one
// byte: the form's rule, the field's place ($n) and kind.
struct ByteField {
  int rule;
  int place;
  Recorder::Field field;
};

using enum Recorder::Field;
// clang-format off
constexpr ByteField kByteFields[] = {
    {rule::kOp51_IncdecDir,                2, direct},
    {rule::kOp51_AsAHashExpr,              5, immediate},
    {rule::kOp51_AsADir,                   4, direct},
    {rule::kOp51_JpbBitAddr83,             2, bit},
    {rule::kOp51_CjneAHashData8Addr83,     5, immediate},
    {rule::kOp51_CjneADirAddr83,           4, direct},
    {rule::kOp51_CjneAtR01HashData8Addr83, 6, immediate},
    {rule::kOp51_CjneR07HashData8Addr83,   5, immediate},
    {rule::kOp51_DjnzDirAddr83,            2, direct},
    {rule::kOp51_PpDir,                    2, direct},
    {rule::kOp51_LfDirA,                   2, direct},
    {rule::kOp51_LfDirHashData8,           2, direct},
    {rule::kOp51_LfDirHashData8,           5, immediate},
    {rule::kOp51_LfAHashData8,             5, immediate},
    {rule::kOp51_LfADir,                   4, direct},
    {rule::kOp51_LfCSlashBit,              5, bit},
    {rule::kOp51_LfCBit,                   4, bit},
    {rule::kOp51_BopBit,                   2, bit},
    {rule::kOp51_XchADir,                  4, direct},
    {rule::kOp51_MovExprC,                 2, bit},
    {rule::kOp51_MovExprHashData8,         2, direct},
    {rule::kOp51_MovExprHashData8,         5, immediate},
    {rule::kOp51_MovExprDir,               2, direct},
    {rule::kOp51_MovExprDir,               4, direct},
    {rule::kOp51_MovExprAtR01,             2, direct},
    {rule::kOp51_MovExprR07,               2, direct},
    {rule::kOp51_MovExprA,                 2, direct},
    {rule::kOp51_MovNrHashData8,           5, immediate},
    {rule::kOp51_MovNrDir,                 4, direct},
    {rule::kOp51_MovCBit,                  4, bit},
    {rule::kOp51_MovAHashData8,            5, immediate},
    {rule::kOp51_MovAtR01HashData8,        6, immediate},
    {rule::kOp51_MovR07HashData8,          5, immediate},
    {rule::kOp51_MovAtR01Dir,              5, direct},
    {rule::kOp51_MovR07Dir,                4, direct},
    {rule::kOp51_MovADir,                  4, direct},
};
// clang-format on

// Each rule's fields, at most two, in the order of kByteFields, so that a
// recorded instruction looks at its own fields alone and without a loop.
struct RuleFields {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 2> place{};
  std::array<std::uint8_t, 2> kind{};  // each a Recorder::Field
  Recorder::Field field(std::size_t i) const { return static_cast<Recorder::Field>(kind[i]); }
};
constexpr int kRulesWithFields = [] {
  int most = 0;
  for (const ByteField& f : kByteFields) most = f.rule > most ? f.rule : most;
  return most + 1;
}();
constexpr auto kFieldsOfRule = [] {
  std::array<RuleFields, kRulesWithFields> rules{};
  for (const ByteField& f : kByteFields) {
    RuleFields& r = rules[static_cast<std::size_t>(f.rule)];
    if (r.count == 2) throw "a rule has more than two byte fields";
    r.place[r.count] = static_cast<std::uint8_t>(f.place);
    r.kind[r.count] = static_cast<std::uint8_t>(f.field);
    ++r.count;
  }
  return rules;
}();

// An immediate takes -128 to 255, the other fields 0 to 0FFh.
bool fits(Recorder::Field field, std::int16_t value) {
  const bool signed_byte = field == immediate;
  return static_cast<std::uint16_t>(value + (signed_byte ? 128 : 0)) <= (signed_byte ? 383 : 255);
}

}  // namespace

// Looks at the byte fields of a form that has some: a call that records
// nothing unless a value is cut.
void Actions::record_cuts(int rule, const std::int16_t* v) {
  const RuleFields& f = kFieldsOfRule[static_cast<std::size_t>(rule)];
  const bool first_cut = !fits(f.field(0), v[f.place[0]]);
  const bool second_cut = f.count == 2 && !fits(f.field(1), v[f.place[1]]);
  if (first_cut || second_cut) [[unlikely]]
    record_cut_fields(rule, v);
}

// Tells the recorder of every byte field of the form whose value is cut.
void Actions::record_cut_fields(int rule, const std::int16_t* v) {
  const RuleFields& f = kFieldsOfRule[static_cast<std::size_t>(rule)];
  for (std::size_t i = 0; i < f.count; ++i) {
    const std::int16_t value = v[f.place[i]];
    record_cut(!fits(f.field(i), value), f.field(i), value);
  }
}

void Actions::record_cut(bool cut, Recorder::Field field, std::int16_t value) {
  if (cut) recorder->cut(field, value, static_cast<std::uint8_t>(value & 0xFF));
}

void Actions::instruction_action(int rule, const std::int16_t* v) {
  // A recorded run looks at the forms that have byte fields alone.
  if (recorder) [[unlikely]]
    if (rule >= 0 && rule < kRulesWithFields && kFieldsOfRule[static_cast<std::size_t>(rule)].count != 0)
      record_cuts(rule, v);
  auto emit = [this](int value) { output_.emit(static_cast<std::uint8_t>(value & 0xFF)); };
  auto emit16 = [&emit](int value) {
    emit(value >> 8);
    emit(value);
  };
  const int m = v[1];
  switch (rule) {
    case rule::kOp51_B1:  // OP_51 : B1
    case rule::kOp51_B1aA:  // OP_51 : B1A A
    case rule::kOp51_IncdecA:  // OP_51 : INCDEC A
    case rule::kOp51_MdAb:  // OP_51 : MD AB
    case rule::kOp51_JmpAtAPlusDptr:  // OP_51 : JMP '@' A '+' DPTR
    case rule::kOp51_MovcAAtAPlusPc:  // OP_51 : MOVC A ',' '@' A '+' PC
    case rule::kOp51_MovxAAtDptr:  // OP_51 : MOVX A ',' '@' DPTR
      emit(m);
      break;
    case rule::kOp51_IncdecDir:  // OP_51 : INCDEC DIR
      emit(m + 1), emit(v[2]);
      break;
    case rule::kOp51_IncdecAtR01:  // OP_51 : INCDEC '@' R01
      emit(m + 2 + v[3]);
      break;
    case rule::kOp51_IncdecR07:  // OP_51 : INCDEC R07
      emit(m + 4 + v[2]);
      break;
    case rule::kOp51_IncdecDptr:  // OP_51 : INCDEC DPTR  -- there is no DEC DPTR
      if (m != 0x04)
        diag_.yyerror(msg::kIllegalInstruction);
      else
        emit(0xA3);
      break;
    case rule::kOp51_AsAHashExpr:  // OP_51 : AS A ',' '#' EXPR
      emit(m), emit(v[5]);
      break;
    case rule::kOp51_AsADir:  // OP_51 : AS A ',' DIR
      emit(m + 1), emit(v[4]);
      break;
    case rule::kOp51_AsAAtR01:  // OP_51 : AS A ',' '@' R01
      emit(m + 2 + v[5]);
      break;
    case rule::kOp51_AsAR07:  // OP_51 : AS A ',' R07
      emit(m + 4 + v[4]);
      break;
    case rule::kOp51_JpbBitAddr83:  // OP_51 : JPB BIT ',' ADDR83
      emit(m), emit(v[2]), emit(v[4]);
      break;
    case rule::kOp51_Jp8Addr82:  // OP_51 : JP8 ADDR82
    case rule::kOp51_PpDir:  // OP_51 : PP DIR
    case rule::kOp51_LfDirA:  // OP_51 : LF DIR ',' A
    case rule::kOp51_BopBit:  // OP_51 : BOP BIT
      emit(m), emit(v[2]);
      break;
    case rule::kOp51_Jp12Addr122:  // OP_51 : JP12 ADDR122  -- target bits 10..8 go to opcode bits 7..5
      emit(m | ((v[2] >> 3) & 0xE0)), emit(v[2]);
      break;
    case rule::kOp51_Jp16Expr:  // OP_51 : JP16 EXPR
      emit(m), emit16(v[2]);
      break;
    case rule::kOp51_JmpExpr:  // OP_51 : JMP EXPR  -- assembled as LJMP
      emit(0x02), emit16(v[2]);
      break;
    case rule::kOp51_CjneAHashData8Addr83:  // OP_51 : CJNE A ',' '#' DATA8 ',' ADDR83
      emit(m), emit(v[5]), emit(v[7]);
      break;
    case rule::kOp51_CjneADirAddr83:  // OP_51 : CJNE A ',' DIR ',' ADDR83
      emit(m + 1), emit(v[4]), emit(v[6]);
      break;
    case rule::kOp51_CjneAtR01HashData8Addr83:  // OP_51 : CJNE '@' R01 ',' '#' DATA8 ',' ADDR83
      emit(m + 2 + v[3]), emit(v[6]), emit(v[8]);
      break;
    case rule::kOp51_CjneR07HashData8Addr83:  // OP_51 : CJNE R07 ',' '#' DATA8 ',' ADDR83
      emit(m + 4 + v[2]), emit(v[5]), emit(v[7]);
      break;
    case rule::kOp51_DjnzDirAddr83:  // OP_51 : DJNZ DIR ',' ADDR83
      emit(m), emit(v[2]), emit(v[4]);
      break;
    case rule::kOp51_DjnzR07Addr82:  // OP_51 : DJNZ R07 ',' ADDR82
      emit(m + 3 + v[2]), emit(v[4]);
      break;
    case rule::kOp51_LfDirHashData8:  // OP_51 : LF DIR ',' '#' DATA8
      emit(m + 1), emit(v[2]), emit(v[5]);
      break;
    case rule::kOp51_LfAHashData8:  // OP_51 : LF A ',' '#' DATA8
      emit(m + 2), emit(v[5]);
      break;
    case rule::kOp51_LfADir:  // OP_51 : LF A ',' DIR
      emit(m + 3), emit(v[4]);
      break;
    case rule::kOp51_LfAAtR01:  // OP_51 : LF A ',' '@' R01
      emit(m + 4 + v[5]);
      break;
    case rule::kOp51_LfAR07:  // OP_51 : LF A ',' R07
      emit(m + 6 + v[4]);
      break;
    case rule::kOp51_LfCSlashBit:  // OP_51 : LF C ',' '/' BIT  -- XRL has no bit form, its bytes still go out
      if (m == 0x62) diag_.yyerror(msg::kIllegalXrl);
      emit(m + 0x5E), emit(v[5]);
      break;
    case rule::kOp51_LfCBit:  // OP_51 : LF C ',' BIT
      if (m == 0x62) diag_.yyerror(msg::kIllegalXrl);
      emit(m + 0x30), emit(v[4]);
      break;
    case rule::kOp51_BopC:  // OP_51 : BOP C
      emit(m + 1);
      break;
    case rule::kOp51_BopA:  // OP_51 : BOP A  -- CLR A and CPL A only
      if (m == 0xD2)
        diag_.yyerror(msg::kIllegalSetb);
      else if (m == 0xB2)
        emit(0xF4);
      else if (m == 0xC2)
        emit(0xE4);
      break;
    case rule::kOp51_XchADir:  // OP_51 : XCH A ',' DIR
      emit(m), emit(v[4]);
      break;
    case rule::kOp51_XchAAtR01:  // OP_51 : XCH A ',' '@' R01
      emit(m + 1 + v[5]);
      break;
    case rule::kOp51_XchAR07:  // OP_51 : XCH A ',' R07
      emit(m + 3 + v[4]);
      break;
    case rule::kOp51_XchdAAtR01:  // OP_51 : XCHD A ',' '@' R01
      emit(m + v[5]);
      break;
    case rule::kOp51_MovDptrHashExpr:  // OP_51 : MOV DPTR ',' '#' EXPR
      emit(0x90), emit16(v[5]);
      break;
    case rule::kOp51_MovExprC:  // OP_51 : MOV EXPR ',' C  -- the expression is the bit address itself
    case rule::kOp51_MovNbC:  // OP_51 : MOV NB ',' C
      emit(0x92), emit(v[2]);
      break;
    case rule::kOp51_MovExprDotExprC: {  // OP_51 : MOV EXPR '.' EXPR ',' C
      const std::int16_t byte = v[2], bit = v[4];
      if (byte < 0x20 || byte > 0x2F) diag_.yyerror(msg::kBitByteRange);
      if (bit > 7) diag_.yyerror(msg::kInvalidBit);
      emit(0x92), emit((byte - 0x20) * 8 + bit);
      break;
    }
    case rule::kOp51_MovNrDotExprC: {  // OP_51 : MOV NR '.' EXPR ',' C
      const std::int16_t reg = v[2], bit = v[4];
      if ((reg & 0xF8) != reg) diag_.yyerror(msg::kBitRegister);
      if ((bit & 7) != bit) diag_.yyerror(msg::kBadBitSpec);
      emit(0x92), emit(reg + bit);
      break;
    }
    case rule::kOp51_MovExprHashData8:  // OP_51 : MOV EXPR ',' '#' DATA8
    case rule::kOp51_MovNrHashData8:  // OP_51 : MOV NR ',' '#' DATA8
      emit(0x75), emit(v[2]), emit(v[5]);
      break;
    case rule::kOp51_MovExprDir:  // OP_51 : MOV EXPR ',' DIR  -- the source address before the destination
    case rule::kOp51_MovNrDir:  // OP_51 : MOV NR ',' DIR
      emit(0x85), emit(v[4]), emit(v[2]);
      break;
    case rule::kOp51_MovExprAtR01:  // OP_51 : MOV EXPR ',' '@' R01
    case rule::kOp51_MovNrAtR01:  // OP_51 : MOV NR ',' '@' R01
      emit(0x86 + v[5]), emit(v[2]);
      break;
    case rule::kOp51_MovExprR07:  // OP_51 : MOV EXPR ',' R07
    case rule::kOp51_MovNrR07:  // OP_51 : MOV NR ',' R07
      emit(0x88 + v[4]), emit(v[2]);
      break;
    case rule::kOp51_MovExprA:  // OP_51 : MOV EXPR ',' A
    case rule::kOp51_MovNrA:  // OP_51 : MOV NR ',' A
      emit(0xF5), emit(v[2]);
      break;
    case rule::kOp51_MovCBit:  // OP_51 : MOV C ',' BIT
      emit(0xA2), emit(v[4]);
      break;
    case rule::kOp51_MovAHashData8:  // OP_51 : MOV A ',' '#' DATA8
      emit(0x74), emit(v[5]);
      break;
    case rule::kOp51_MovAtR01HashData8:  // OP_51 : MOV '@' R01 ',' '#' DATA8
      emit(0x76 + v[3]), emit(v[6]);
      break;
    case rule::kOp51_MovR07HashData8:  // OP_51 : MOV R07 ',' '#' DATA8
      emit(0x78 + v[2]), emit(v[5]);
      break;
    case rule::kOp51_MovAtR01Dir:  // OP_51 : MOV '@' R01 ',' DIR
      emit(0xA6 + v[3]), emit(v[5]);
      break;
    case rule::kOp51_MovR07Dir:  // OP_51 : MOV R07 ',' DIR
      emit(0xA8 + v[2]), emit(v[4]);
      break;
    case rule::kOp51_MovADir:  // OP_51 : MOV A ',' DIR
      emit(0xE5), emit(v[4]);
      break;
    case rule::kOp51_MovAAtR01:  // OP_51 : MOV A ',' '@' R01
      emit(0xE6 + v[5]);
      break;
    case rule::kOp51_MovAR07:  // OP_51 : MOV A ',' R07
      emit(0xE8 + v[4]);
      break;
    case rule::kOp51_MovAtR01A:  // OP_51 : MOV '@' R01 ',' A
      emit(0xF6 + v[3]);
      break;
    case rule::kOp51_MovR07A:  // OP_51 : MOV R07 ',' A
      emit(0xF8 + v[2]);
      break;
    case rule::kOp51_MovcAAtAPlusDptr:  // OP_51 : MOVC A ',' '@' A '+' DPTR
    case rule::kOp51_MovxAtDptrA:  // OP_51 : MOVX '@' DPTR ',' A
      emit(m + 0x10);
      break;
    case rule::kOp51_MovxAAtR01:  // OP_51 : MOVX A ',' '@' R01
      emit(m + 2 + v[5]);
      break;
    case rule::kOp51_MovxAtR01A:  // OP_51 : MOVX '@' R01 ',' A
      emit(m + 0x12 + v[3]);
      break;
  }
}

}  // namespace tarnel
