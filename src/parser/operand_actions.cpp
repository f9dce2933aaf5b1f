// Actions of the operand and expression rules: register numbers, direct,
// immediate and bit operands, jump targets and offsets, and 16-bit
// expression arithmetic. Nothing here emits a byte.
#include "base/diagnostics.h"
#include "base/messages.h"
#include "lexer/scanner.h"
#include "parser/actions.h"
#include "parser/rule_names.h"
#include "symbols/symbol_table.h"

namespace tarnel {

namespace {

std::int16_t wrap(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

std::int16_t shift_left(std::int16_t value, std::int16_t count) {
  const auto n = static_cast<std::uint16_t>(count);
  return n >= 16 ? 0 : wrap(static_cast<std::uint16_t>(value) << n);
}

// Arithmetic: the sign bit is copied in.
std::int16_t shift_right(std::int16_t value, std::int16_t count) {
  const auto n = static_cast<std::uint16_t>(count);
  if (n >= 16) return value < 0 ? -1 : 0;
  return static_cast<std::int16_t>(value >> n);
}

}  // namespace

// Signed, truncated toward zero; the remainder has the dividend's sign.
std::int16_t Actions::divide(std::int16_t a, std::int16_t b, bool remainder) {
  if (b == 0) {
    if (run_.pass == 2) diag_.yyerror(msg::kDivisionByZero);
    return 0;
  }
  if (a == -32768 && b == -1) return remainder ? 0 : a;
  return static_cast<std::int16_t>(remainder ? a % b : a / b);
}

// The offset from the end of an instruction of `length` bytes; in pass 2 a
// target out of reach is reported and its own low byte is used instead.
std::int16_t Actions::relative(std::int16_t target, int length) {
  const auto offset = static_cast<std::uint16_t>(target - (loc_.code_loc + length));
  if (run_.pass == 2 && offset > 0x007F && offset < 0xFF80) {
    diag_.yyerror(msg::kJumpRange);
    return target;
  }
  return static_cast<std::int16_t>(offset & 0xFF);
}

void Actions::operand_action(int rule, const RuleArgs& args, std::int16_t& yyval) {
  const std::int16_t* v = args.v;
  switch (rule) {
    // EXPR3 : LABEL runs inline in the parse loop (parser/reduce.h).
    // DATA8 : EXPR keeps the whole value: the instructions encode its low
    // byte, and a recorder sees what was cut.
    case rule::kBit_ExprDotExpr: {  // BIT : EXPR '.' EXPR  -- a bit of the bit-addressable RAM
      const std::int16_t byte = v[1], bit = v[3];
      if (byte < 0x20 || byte > 0x2F) diag_.yyerror(msg::kBitByteRange2f);
      if (bit > 7 || bit < 0) diag_.yyerror(msg::kInvalidBit);
      yyval = wrap((byte - 0x20) * 8 + bit);
      break;
    }
    case rule::kBit_NrDotExpr: {  // BIT : NR '.' EXPR  -- a bit of a special function register
      const std::int16_t reg = v[1], bit = v[3];
      if ((reg & 0xF8) != reg) diag_.yyerror(msg::kBitNRegister);
      if ((bit & 7) != bit) diag_.yyerror(msg::kBadBitSpec);
      yyval = wrap(reg + bit);
      break;
    }
    case rule::kAddr122_Expr: {  // ADDR122 : EXPR  -- within the 2 KB page of the next instruction
      const auto next = static_cast<std::uint16_t>(loc_.code_loc + 2);
      if (run_.pass == 2 && (static_cast<std::uint16_t>(v[1]) & 0xF800) != (next & 0xF800))
        diag_.yyerror(msg::kAddr12Range);
      break;
    }
    case rule::kAddr82_Expr:  // ADDR82 : EXPR  -- offset from the end of a two-byte instruction
      yyval = relative(v[1], 2);
      break;
    case rule::kAddr83_Expr:  // ADDR83 : EXPR  -- offset from the end of a three-byte instruction
      yyval = relative(v[1], 3);
      break;
    case rule::kExpr_HbExpr1:  // EXPR : HB EXPR1
      yyval = static_cast<std::int16_t>((static_cast<std::uint16_t>(v[2]) >> 8) & 0xFF);
      break;
    case rule::kExpr_LbExpr1:  // EXPR : LB EXPR1
      yyval = static_cast<std::int16_t>(v[2] & 0xFF);
      break;
    case rule::kExpr1_MinusExpr2:  // EXPR1 : '-' EXPR2
      yyval = wrap(-v[2]);
      break;
    case rule::kExpr1_TildeExpr2:  // EXPR1 : '~' EXPR2
      yyval = static_cast<std::int16_t>(~v[2]);
      break;
    case rule::kExpr1_Expr1PlusExpr2:  // EXPR1 : EXPR1 '+' EXPR2
      yyval = wrap(v[1] + v[3]);
      break;
    case rule::kExpr1_Expr1MinusExpr2:  // EXPR1 : EXPR1 '-' EXPR2
      yyval = wrap(v[1] - v[3]);
      break;
    case rule::kExpr1_Expr1BarExpr2:  // EXPR1 : EXPR1 '|' EXPR2
      yyval = static_cast<std::int16_t>(v[1] | v[3]);
      break;
    case rule::kExpr2_Expr2AmpExpr3:  // EXPR2 : EXPR2 '&' EXPR3
      yyval = static_cast<std::int16_t>(v[1] & v[3]);
      break;
    case rule::kExpr2_Expr2CaretExpr3:  // EXPR2 : EXPR2 '^' EXPR3
      yyval = static_cast<std::int16_t>(v[1] ^ v[3]);
      break;
    case rule::kExpr2_Expr2SlashExpr3:  // EXPR2 : EXPR2 '/' EXPR3
      yyval = divide(v[1], v[3], false);
      break;
    case rule::kExpr2_Expr2PercentExpr3:  // EXPR2 : EXPR2 '%' EXPR3
      yyval = divide(v[1], v[3], true);
      break;
    case rule::kExpr2_Expr2ShiftlExpr3:  // EXPR2 : EXPR2 SHIFTL EXPR3
      yyval = shift_left(v[1], v[3]);
      break;
    case rule::kExpr2_Expr2ShiftrExpr3:  // EXPR2 : EXPR2 SHIFTR EXPR3
      yyval = shift_right(v[1], v[3]);
      break;
    case rule::kExpr2_Expr2StarExpr3:  // EXPR2 : EXPR2 '*' EXPR3
      yyval = wrap(v[1] * v[3]);
      break;
    case rule::kExpr3_String: {  // EXPR3 : STRING  -- a character constant
      std::string_view text = scanner_.string_text();
      if (text.size() == 1) {
        yyval = static_cast<std::int16_t>(static_cast<signed char>(text[0]));
      } else {
        diag_.yyerror(msg::kTooManyChars);
        yyval = 0;
      }
      break;
    }
    case rule::kExpr3_Dollar:  // EXPR3 : '$'  -- the address of the statement's first byte
      yyval = static_cast<std::int16_t>(loc_.code_loc);
      break;
    case rule::kExpr3_LParenExprRParen:  // EXPR3 : '(' EXPR ')'
      yyval = v[2];
      break;
    default:  // R07, DIR, DATA8, BIT : NB and the $$ = $1 rules of the expressions
      break;  // (kNone in the grammar)
  }
}

}  // namespace tarnel
