        NOP             ; pass 2 only: the comment below ends on its line
        DB 1 { K
late:   NOP {
}
K       EQU }
