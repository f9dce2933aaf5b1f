; main program
        LJMP init
.include 'vectors.inc' ; interrupt entry points
        DATA 30h
count:  DS 1
init:   MOV IE,#82h
        SJMP $
