Y: NOP
X {c}: NOP
Z : NOP
Loop {a
b} : NOP
JMP X
JMP Z
JMP Loop
