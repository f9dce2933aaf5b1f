DB 'ÿ€', 1 ; ÿ
NOP { ÿ }
NOP
