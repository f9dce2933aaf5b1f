SIZE    EQU 8+2
MASK    EQU 0F0h|0Fh
WRAPPED EQU (8+2)
COUNT   EQU 10
        mov a,#SIZE*2           ; 8+2*2 is 12, not 20
        mov a,#-SIZE            ; -8+2 is -6, not -10
        mov a,#MASK&3           ; 0F0h|0Fh&3 is 0F3h, not 3
        mov r0,#2*SIZE-SIZE     ; two uses, each read as written
        mov a,#SIZE             ; alone: nothing changes
        mov a,#SIZE+2           ; the same either way
        mov a,#WRAPPED*2        ; in parentheses already
        mov a,#COUNT*2          ; no operator in the text
        mov 30h+SIZE,#SIZE      ; each operand on its own
        db SIZE,1               ; an item of its own
        db -SIZE&0Fh            ; DB items read alike
        mov dptr,#table+SIZE*2  ; a label's value counts
table:  nop
TWICE   EQU SIZE*2          ; recorded as 8+2*2
ALIAS   EQU SIZE            ; recorded as 8+2
        mov a,#TWICE            ; told at TWICE's definition
        mov a,#ALIAS*2          ; told here
