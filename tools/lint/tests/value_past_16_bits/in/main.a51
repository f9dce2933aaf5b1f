        mov dptr,#65535         ; the largest: nothing
        mov dptr,#65536         ; 0, without a message
        mov dptr,#99999         ; five digits: no message
        mov dptr,#070000        ; a leading 0 is not counted
        mov dptr,#177777o       ; 0FFFFh: nothing
        mov dptr,#200000o       ; six octal digits: no message
        mov dptr,#0x1FFFF       ; 0x takes any number of digits
        mov dptr,#0FFFFh        ; nothing
        dw 70000                ; in DW too
BIG     EQU 80000
        mov dptr,#BIG           ; in an EQU text, at the definition
