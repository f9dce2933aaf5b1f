start:  SJMP start
done:   END
        END start
        NOP
