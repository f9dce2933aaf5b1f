hello:  db "Hi\r\n",0
        mov a,#'\0'
        db 'back\slash'       ; \s is no escape anywhere: nothing to say
        ; "\n" in a comment: nothing to say
