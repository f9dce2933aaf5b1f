        DB 'AB', 0, -1, 300
        DW 1234h, 'AB', -1
        ORG 40h
MSG:    DB 'Hi',0
        DW MSG
        DB -1&3, 5&3|8, 1+2-4, 0F0h|0Fh&3, 10-3-2
        DB "it's", '"', 'a;b'
        DB '', 7, ''
        DW -1&3, 'A', '', 1|2
        DB MSG, MSG+1, -MSG, last
        DW last-MSG, -MSG&0FFh
        DB 256+1, 65535
last:   DB 0
