        MOV A,#''
        MOV A,#'AB'
        MOV DPTR,#'ABC'+1
        DB 'AB'
