        DB 'a'+1
        DB 1+-1
        DB
        DB 2*3
        DB (1)
        DB $
        DB HB 1234h
        DB ~1
        DB --1
        DB 1<<2
        DB 1,
        DB 1 2
        DW 1/2
        DW 'AB'+1
        DW
        DW 1%2
        DB 'a'^1
        NOP
