        mov a,#300
