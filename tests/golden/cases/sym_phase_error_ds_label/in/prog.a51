        DATA 30h
buf:    DS SIZE         ; SIZE is a label, 0, in pass 1 and 4 in pass 2
flag:   DS
SIZE    EQU 4
        MOV A,flag
