        MOV A,#'A'
        MOV DPTR,#'A'
        MOV DPTR,#"B"+1
        MOV A,#';'
        MOV A,#'"'
        MOV DPTR,#"'"
        MOV DPTR,#'é'
        MOV A,#'é'
        MOV DPTR,#'a'*2+' '
        MOV DPTR,#-'0'
        MOV A,#'	'
