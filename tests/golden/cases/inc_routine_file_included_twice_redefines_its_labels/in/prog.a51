.include "putc.inc"
main:   MOV A,#'>'
        ACALL putc
.include "putc.inc"
        SJMP main
