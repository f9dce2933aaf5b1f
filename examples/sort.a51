; sort.a51: sorts sixteen numbers in internal RAM and searches them.
;
; The program copies a table of 16 numbers from code memory to numbers
; (40h-4Fh) and sorts them into ascending order with a bubble sort: each
; pass compares the neighbours with CJNE and swaps those out of order,
; until a pass swaps nothing. Then it looks for two keys, 77 and 100, going
; up the sorted numbers until it meets the key or passes it.
;
; Leaves: 40h-4Fh = 00h 03h 05h 09h 0Ch 0Ch 1Fh 2Dh 40h 4Dh 4Dh 5Dh 80h 0B4h
; 0C8h 0FFh; swaps (30h) = 64, the number of pairs that the table holds out
; of order; found_77 (31h) = 9, where 77 first stands; found_100 (32h) =
; 0FFh, not found; SP = 5Fh.

.include "board.inc"

COUNT           EQU 16
SWAPPED         EQU 20h.0           ; a bit: this pass swapped a pair

        DATA 30h
swaps:  DS 1
found_77: DS 1
found_100: DS 1
right:  DS 1                        ; the right-hand number of a pair

        DATA 40h
numbers: DS COUNT

        ORG 0000h
        LJMP start

        ORG 0030h
start:  MOV SP,#STACK_BASE-1
        CALL copy_table
        CALL sort
        MOV A,#77
        CALL search
        MOV found_77,A
        MOV A,#100
        CALL search
        MOV found_100,A
halt:   SJMP $

; copy_table: copies the numbers of unsorted from code memory to numbers.
copy_table:
        MOV DPTR,#unsorted
        MOV R0,#numbers
        MOV R7,#COUNT
_1:     CLR A
        MOVC A,@A+DPTR
        MOV @R0,A
        INC DPTR
        INC R0
        DJNZ R7,_1b
        RET

; sort: bubble sort of numbers into ascending order; counts the swaps.
sort:   MOV swaps,#0
_1:     CLR SWAPPED                 ; a new pass
        MOV R0,#numbers             ; R0: the left number of the pair
        MOV R1,#numbers+1           ; R1: the right one
        MOV R7,#COUNT-1
_2:     MOV A,@R0
        MOV right,@R1
        CJNE A,right,_3f            ; C = 1 when left < right
        SJMP _4f                    ; equal: in order
_3:     JC _4f                      ; smaller: in order
        XCH A,@R1                   ; greater: swap the two
        MOV @R0,A
        INC swaps
        SETB SWAPPED
_4:     INC R0
        INC R1
        DJNZ R7,_2b
        JB SWAPPED,_1b              ; another pass until nothing moves
        RET

; search: looks for A among the sorted numbers. Returns in A the place
; (0 to 15) of its first occurrence, or 0FFh when it is not there.
search: MOV B,A
        MOV R0,#numbers
        MOV R7,#COUNT
_1:     MOV A,@R0
        CJNE A,B,_2f
        MOV A,R0                    ; found: its place is R0 - numbers
        CLR C
        SUBB A,#numbers
        RET
_2:     JNC _3f                     ; past the key: it is not there
        INC R0
        DJNZ R7,_1b
_3:     MOV A,#0FFh
        RET

unsorted:
        DB 93, 12, 77, 5, 200, 12, 64, 31
        DB 255, 0, 128, 77, 45, 9, 180, 3
