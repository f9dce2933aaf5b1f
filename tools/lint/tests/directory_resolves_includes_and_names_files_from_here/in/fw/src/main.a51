.include "inc/board.inc"
        MOV A,#LIMIT
        LJMP nowhere
