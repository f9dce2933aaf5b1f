; END is no first token after this line
END
        NOP
        END
        MOV A,#1
        END NOP
        END
        END
after:  SJMP after
