; Names of the board, and a message that holds two of them by accident.
.include "board.inc"
        ; ESC in a comment is replaced too, but changes no byte
prompt: db "Press ESC or CR",0
        mov a,#'CR'
        db 'ESCAPE',0        ; no word ESC in it
MSG     EQU 'CR'
