; configuration only: no code in this file
{ block comment
  over two lines }

LIMIT EQU 40h
        DATA LIMIT
here:
        END
