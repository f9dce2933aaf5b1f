// Actions of the instruction rules: each emits the bytes of one operand form.
// v[1] is the mnemonic's opcode base; the opcode adds a fixed offset for the
// form and, where the form names one, the register number.
#include <array>
#include <iterator>

#include "base/diagnostics.h"
#include "base/messages.h"
#include "output/output.h"
#include "parser/actions.h"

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
    {18, 2, direct},                     // INCDEC DIR
    {23, 5, immediate}, {24, 4, direct}, // AS A ',' '#' EXPR / AS A ',' DIR
    {27, 2, bit},                        // JPB BIT ',' ADDR83
    {33, 5, immediate}, {34, 4, direct}, {35, 6, immediate}, {36, 5, immediate},  // CJNE
    {37, 2, direct},                     // DJNZ DIR ',' ADDR83
    {39, 2, direct}, {40, 2, direct},    // PP DIR / LF DIR ',' A
    {41, 2, direct}, {41, 5, immediate}, {42, 5, immediate}, {43, 4, direct},  // LF
    {46, 5, bit}, {47, 4, bit}, {48, 2, bit},
    {51, 4, direct},                     // XCH A ',' DIR
    {56, 2, bit},                        // MOV EXPR ',' C
    {60, 2, direct}, {60, 5, immediate}, {61, 2, direct}, {61, 4, direct},
    {62, 2, direct}, {63, 2, direct}, {64, 2, direct},
    {65, 5, immediate}, {66, 4, direct},
    {70, 4, bit}, {71, 5, immediate}, {72, 6, immediate}, {73, 5, immediate},
    {74, 5, direct}, {75, 4, direct}, {76, 4, direct},
};
// clang-format on

// Where each rule's fields start in kByteFields and how many it has, so
// that a recorded instruction looks at its own fields alone.
struct FieldSpan {
  std::uint8_t first = 0;
  std::uint8_t count = 0;
};
constexpr int kRulesWithFields = [] {
  int most = 0;
  for (const ByteField& f : kByteFields) most = f.rule > most ? f.rule : most;
  return most + 1;
}();
constexpr auto kFieldsOfRule = [] {
  std::array<FieldSpan, kRulesWithFields> spans{};
  for (std::size_t i = std::size(kByteFields); i-- > 0;) {
    FieldSpan& span = spans[static_cast<std::size_t>(kByteFields[i].rule)];
    span.first = static_cast<std::uint8_t>(i);
    ++span.count;
  }
  return spans;
}();
static_assert(std::size(kByteFields) < 256);
static_assert(
    [] {
      for (std::size_t i = 1; i < std::size(kByteFields); ++i)
        if (kByteFields[i].rule < kByteFields[i - 1].rule) return false;
      return true;
    }(),
    "the fields of a rule stand together, in the order of the rules");

bool fits(Recorder::Field field, std::int16_t value) {
  if (field == immediate) return value >= -128 && value <= 255;
  return static_cast<std::uint16_t>(value) <= 0xFF;
}

}  // namespace

// Tells the recorder of every byte field of the form whose value is cut.
void Actions::record_cuts(int rule, const std::int16_t* v) {
  if (rule < 0 || rule >= kRulesWithFields) return;
  const FieldSpan span = kFieldsOfRule[static_cast<std::size_t>(rule)];
  for (int i = span.first; i < span.first + span.count; ++i) {
    const ByteField& f = kByteFields[i];
    if (!fits(f.field, v[f.place])) record_cut(true, f.field, v[f.place]);
  }
}

void Actions::record_cut(bool cut, Recorder::Field field, std::int16_t value) {
  if (cut) recorder->cut(field, value, static_cast<std::uint8_t>(value & 0xFF));
}

void Actions::instruction_action(int rule, const std::int16_t* v) {
  if (recorder) [[unlikely]]
    record_cuts(rule, v);
  auto emit = [this](int value) { output_.emit(static_cast<std::uint8_t>(value & 0xFF)); };
  auto emit16 = [&emit](int value) {
    emit(value >> 8);
    emit(value);
  };
  const int m = v[1];
  switch (rule) {
    case 15:  // OP_51 : B1
    case 16:  // OP_51 : B1A A
    case 17:  // OP_51 : INCDEC A
    case 22:  // OP_51 : MD AB
    case 32:  // OP_51 : JMP '@' A '+' DPTR
    case 81:  // OP_51 : MOVC A ',' '@' A '+' PC
    case 83:  // OP_51 : MOVX A ',' '@' DPTR
      emit(m);
      break;
    case 18:  // OP_51 : INCDEC DIR
      emit(m + 1), emit(v[2]);
      break;
    case 19:  // OP_51 : INCDEC '@' R01
      emit(m + 2 + v[3]);
      break;
    case 20:  // OP_51 : INCDEC R07
      emit(m + 4 + v[2]);
      break;
    case 21:  // OP_51 : INCDEC DPTR  -- there is no DEC DPTR
      if (m != 0x04)
        diag_.yyerror(msg::kIllegalInstruction);
      else
        emit(0xA3);
      break;
    case 23:  // OP_51 : AS A ',' '#' EXPR
      emit(m), emit(v[5]);
      break;
    case 24:  // OP_51 : AS A ',' DIR
      emit(m + 1), emit(v[4]);
      break;
    case 25:  // OP_51 : AS A ',' '@' R01
      emit(m + 2 + v[5]);
      break;
    case 26:  // OP_51 : AS A ',' R07
      emit(m + 4 + v[4]);
      break;
    case 27:  // OP_51 : JPB BIT ',' ADDR83
      emit(m), emit(v[2]), emit(v[4]);
      break;
    case 28:  // OP_51 : JP8 ADDR82
    case 39:  // OP_51 : PP DIR
    case 40:  // OP_51 : LF DIR ',' A
    case 48:  // OP_51 : BOP BIT
      emit(m), emit(v[2]);
      break;
    case 29:  // OP_51 : JP12 ADDR122  -- target bits 10..8 go to opcode bits 7..5
      emit(m | ((v[2] >> 3) & 0xE0)), emit(v[2]);
      break;
    case 30:  // OP_51 : JP16 EXPR
      emit(m), emit16(v[2]);
      break;
    case 31:  // OP_51 : JMP EXPR  -- assembled as LJMP
      emit(0x02), emit16(v[2]);
      break;
    case 33:  // OP_51 : CJNE A ',' '#' DATA8 ',' ADDR83
      emit(m), emit(v[5]), emit(v[7]);
      break;
    case 34:  // OP_51 : CJNE A ',' DIR ',' ADDR83
      emit(m + 1), emit(v[4]), emit(v[6]);
      break;
    case 35:  // OP_51 : CJNE '@' R01 ',' '#' DATA8 ',' ADDR83
      emit(m + 2 + v[3]), emit(v[6]), emit(v[8]);
      break;
    case 36:  // OP_51 : CJNE R07 ',' '#' DATA8 ',' ADDR83
      emit(m + 4 + v[2]), emit(v[5]), emit(v[7]);
      break;
    case 37:  // OP_51 : DJNZ DIR ',' ADDR83
      emit(m), emit(v[2]), emit(v[4]);
      break;
    case 38:  // OP_51 : DJNZ R07 ',' ADDR82
      emit(m + 3 + v[2]), emit(v[4]);
      break;
    case 41:  // OP_51 : LF DIR ',' '#' DATA8
      emit(m + 1), emit(v[2]), emit(v[5]);
      break;
    case 42:  // OP_51 : LF A ',' '#' DATA8
      emit(m + 2), emit(v[5]);
      break;
    case 43:  // OP_51 : LF A ',' DIR
      emit(m + 3), emit(v[4]);
      break;
    case 44:  // OP_51 : LF A ',' '@' R01
      emit(m + 4 + v[5]);
      break;
    case 45:  // OP_51 : LF A ',' R07
      emit(m + 6 + v[4]);
      break;
    case 46:  // OP_51 : LF C ',' '/' BIT  -- XRL has no bit form, its bytes still go out
      if (m == 0x62) diag_.yyerror(msg::kIllegalXrl);
      emit(m + 0x5E), emit(v[5]);
      break;
    case 47:  // OP_51 : LF C ',' BIT
      if (m == 0x62) diag_.yyerror(msg::kIllegalXrl);
      emit(m + 0x30), emit(v[4]);
      break;
    case 49:  // OP_51 : BOP C
      emit(m + 1);
      break;
    case 50:  // OP_51 : BOP A  -- CLR A and CPL A only
      if (m == 0xD2)
        diag_.yyerror(msg::kIllegalSetb);
      else if (m == 0xB2)
        emit(0xF4);
      else if (m == 0xC2)
        emit(0xE4);
      break;
    case 51:  // OP_51 : XCH A ',' DIR
      emit(m), emit(v[4]);
      break;
    case 52:  // OP_51 : XCH A ',' '@' R01
      emit(m + 1 + v[5]);
      break;
    case 53:  // OP_51 : XCH A ',' R07
      emit(m + 3 + v[4]);
      break;
    case 54:  // OP_51 : XCHD A ',' '@' R01
      emit(m + v[5]);
      break;
    case 55:  // OP_51 : MOV DPTR ',' '#' EXPR
      emit(0x90), emit16(v[5]);
      break;
    case 56:  // OP_51 : MOV EXPR ',' C  -- the expression is the bit address itself
    case 59:  // OP_51 : MOV NB ',' C
      emit(0x92), emit(v[2]);
      break;
    case 57: {  // OP_51 : MOV EXPR '.' EXPR ',' C
      const std::int16_t byte = v[2], bit = v[4];
      if (byte < 0x20 || byte > 0x2F) diag_.yyerror(msg::kBitByteRange);
      if (bit > 7) diag_.yyerror(msg::kInvalidBit);
      emit(0x92), emit((byte - 0x20) * 8 + bit);
      break;
    }
    case 58: {  // OP_51 : MOV NR '.' EXPR ',' C
      const std::int16_t reg = v[2], bit = v[4];
      if ((reg & 0xF8) != reg) diag_.yyerror(msg::kBitRegister);
      if ((bit & 7) != bit) diag_.yyerror(msg::kBadBitSpec);
      emit(0x92), emit(reg + bit);
      break;
    }
    case 60:  // OP_51 : MOV EXPR ',' '#' DATA8
    case 65:  // OP_51 : MOV NR ',' '#' DATA8
      emit(0x75), emit(v[2]), emit(v[5]);
      break;
    case 61:  // OP_51 : MOV EXPR ',' DIR  -- the source address before the destination
    case 66:  // OP_51 : MOV NR ',' DIR
      emit(0x85), emit(v[4]), emit(v[2]);
      break;
    case 62:  // OP_51 : MOV EXPR ',' '@' R01
    case 67:  // OP_51 : MOV NR ',' '@' R01
      emit(0x86 + v[5]), emit(v[2]);
      break;
    case 63:  // OP_51 : MOV EXPR ',' R07
    case 68:  // OP_51 : MOV NR ',' R07
      emit(0x88 + v[4]), emit(v[2]);
      break;
    case 64:  // OP_51 : MOV EXPR ',' A
    case 69:  // OP_51 : MOV NR ',' A
      emit(0xF5), emit(v[2]);
      break;
    case 70:  // OP_51 : MOV C ',' BIT
      emit(0xA2), emit(v[4]);
      break;
    case 71:  // OP_51 : MOV A ',' '#' DATA8
      emit(0x74), emit(v[5]);
      break;
    case 72:  // OP_51 : MOV '@' R01 ',' '#' DATA8
      emit(0x76 + v[3]), emit(v[6]);
      break;
    case 73:  // OP_51 : MOV R07 ',' '#' DATA8
      emit(0x78 + v[2]), emit(v[5]);
      break;
    case 74:  // OP_51 : MOV '@' R01 ',' DIR
      emit(0xA6 + v[3]), emit(v[5]);
      break;
    case 75:  // OP_51 : MOV R07 ',' DIR
      emit(0xA8 + v[2]), emit(v[4]);
      break;
    case 76:  // OP_51 : MOV A ',' DIR
      emit(0xE5), emit(v[4]);
      break;
    case 77:  // OP_51 : MOV A ',' '@' R01
      emit(0xE6 + v[5]);
      break;
    case 78:  // OP_51 : MOV A ',' R07
      emit(0xE8 + v[4]);
      break;
    case 79:  // OP_51 : MOV '@' R01 ',' A
      emit(0xF6 + v[3]);
      break;
    case 80:  // OP_51 : MOV R07 ',' A
      emit(0xF8 + v[2]);
      break;
    case 82:  // OP_51 : MOVC A ',' '@' A '+' DPTR
    case 85:  // OP_51 : MOVX '@' DPTR ',' A
      emit(m + 0x10);
      break;
    case 84:  // OP_51 : MOVX A ',' '@' R01
      emit(m + 2 + v[5]);
      break;
    case 86:  // OP_51 : MOVX '@' R01 ',' A
      emit(m + 0x12 + v[3]);
      break;
  }
}

}  // namespace tarnel
