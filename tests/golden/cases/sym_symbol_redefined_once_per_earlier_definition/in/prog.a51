X:      NOP
X:      NOP
x:      NOP
X:      NOP
_1:     NOP
_1:     NOP
        DATA 30h
Y:      DS
Y:      NOP
X:      DS 2
X:
