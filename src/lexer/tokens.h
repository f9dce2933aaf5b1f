// Token numbers shared by the reserved word table, the scanner and the parser.
#pragma once

namespace tarnel {

// 0 is the end of input, 1..255 a single character by its own code,
// 256 the parser's error symbol, 257..301 the named tokens.
enum Token : int {
  END_OF_INPUT = 0,
  ERROR_TOKEN = 256,
  NUMBER = 257,
  LABEL,
  STRING,
  ORG,
  DB,
  DW,
  HB,
  LB,
  SHIFTL,
  SHIFTR,
  A,
  AB,
  C,
  NR,
  NB,
  DPTR,
  PC,
  R01,
  R27,
  B1,
  B1A,
  INCDEC,
  MD,
  AS,
  XCH,
  XCHD,
  LF,
  BOP,
  PP,
  MOV,
  MOVC,
  MOVX,
  JPB,
  JP8,
  JP12,
  JP16,
  JMP,
  CJNE,
  DJNZ,
  DS,
  DATA,
  INCLUDE,
  END,
  WIDTH,
  EOL,
  // A NUL byte outside strings and comments: a stray character that no rule
  // accepts, kept apart from 0 so that it cannot end the input.
  STRAY_NUL,
  TOKEN_LIMIT
};

static_assert(EOL == 301, "named tokens run from 257 to 301");

}  // namespace tarnel
