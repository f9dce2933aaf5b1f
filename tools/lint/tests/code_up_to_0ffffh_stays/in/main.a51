        mov a,#1
        org 0FFFEh
        db 1,2                  ; the last two bytes: nothing
