flags EQU 22H
       MOV flags.1,C
       MOV here.1,C
here:  NOP
