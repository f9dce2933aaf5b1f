        nop
 ; equ table follows, indented: a comment
;; equ table follows, doubled: a comment
; equ table follows
        nop             ; from here on every semicolon is replaced
. EQU 1
