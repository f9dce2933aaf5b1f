        nop
        db 'Ã¤'                 ; UTF-8
        db 'café'               ; Latin-1
        db 'plain' ; Ã¤ in a comment is nothing
 db 'aÿb'
