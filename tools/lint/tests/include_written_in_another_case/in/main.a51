        .INCLUDE "board.inc"
        .Include "board.inc"
        .include "board.inc"
