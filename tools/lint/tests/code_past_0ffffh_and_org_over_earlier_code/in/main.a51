start:  mov a,#1
        sjmp start
        org 0FFFEh
        db 1,2,3,4              ; runs past 0FFFFh to 0001h
        org 6                   ; behind, yet no message: it fills 0002h to 0005h
        nop
