flags:  ds 1
        setb flags.3
FLAG2   EQU 21h
        setb FLAG2.4            ; a number by EQU: fine
