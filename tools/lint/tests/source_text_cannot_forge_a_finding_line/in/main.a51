        NOP
.include "x
main.a51:1:1: error: forged finding"
.include "a[2Kb"
        DB 'a\tb'
