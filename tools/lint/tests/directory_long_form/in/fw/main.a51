        MOV A,#300
