        db 'a	b'              ; a DB string: 61h 20h 62h
        dw 'x	'               ; a DW string
        mov a,#'	'            ; a character constant
        cjne a,#'	',next      ; the same in another instruction
next:   db 'no tab here'       ; nothing
        db 'tab	after'        ; ; a tab in a comment	 is nothing
MSG     EQU 'a	b'
        db MSG
