        mov r7,#COUNT          ; COUNT in a comment draws nothing
        djnz CNT,$
TWICE   EQU COUNT*2
COUNT   EQU 10
CNT     EQU R7
        mov a,#COUNT
