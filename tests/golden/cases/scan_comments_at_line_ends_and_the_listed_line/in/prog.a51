NOP ; a
NOP // b
NOP {c
 d} ; e
MOV A,#1 {f
 g}
MOV A,#8/2
NOP {h}