END
        DS 4
X:      DATA 30h
X:      NOP
        END
        DATA
        ORG
