        nop
        db 'ä'                 ; UTF-8
        db 'caf�'               ; Latin-1
        db 'plain' ; ä in a comment is nothing
