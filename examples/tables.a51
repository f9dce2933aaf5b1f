; tables.a51: a small command interpreter made of tables.
;
; The script is a table of commands in code memory, each a command number
; and one argument. The interpreter fetches both with MOVC A,@A+DPTR and
; reaches the command's routine through a table of AJMPs (JMP @A+DPTR).
; Each command looks its result up in a table of its own and appends it to
; an output buffer in external RAM at 0100h:
;   segment n   the seven-segment pattern of digit n    (DB, MOVC A,@A+DPTR)
;   bit n       a byte with only bit n set              (DB, MOVC A,@A+PC)
;   note n      timer 0 reload for note n, high first   (DW)
;   text n      the characters of message n, reached through a table of
;               addresses                               (DW)
;   end         stops the interpreter
;
; Leaves: external RAM 0100h-010Ch = 66h 5Bh 80h 01h 0FBh 0E9h 0FCh 0EFh
; 38h 30h 35h 31h 6Fh; out_count (32h) = 13; out_ptr (30h-31h) = 01h 0Dh;
; done (33h) = 8 commands before the end; SP = 5Fh.

.include "board.inc"

CMD_END         EQU 0
CMD_SEGMENT     EQU 1
CMD_BIT         EQU 2
CMD_NOTE        EQU 3
CMD_TEXT        EQU 4
OUT_BUFFER      EQU 0100h

        DATA 30h
out_ptr: DS 2                       ; next free byte of the buffer, high first
out_count: DS 1                     ; bytes in the buffer
done:   DS 1                        ; commands carried out

        ORG 0000h
        LJMP start

        ORG 0030h
start:  MOV SP,#STACK_BASE-1
        MOV out_ptr,#HB OUT_BUFFER
        MOV out_ptr+1,#LB OUT_BUFFER
        MOV out_count,#0
        MOV done,#0
        CALL run_script
halt:   SJMP $

; run_script: carries out the commands of script up to its end command.
; R5 is the offset of the next command, R3 the argument of this one.
run_script:
        MOV R5,#0
_1:     MOV DPTR,#script
        MOV A,R5
        MOVC A,@A+DPTR              ; the command number
        MOV R2,A
        INC R5
        MOV A,R5
        MOVC A,@A+DPTR              ; its argument
        MOV R3,A
        INC R5
        MOV A,R2
        JZ _2f                      ; the end command
        CALL dispatch
        INC done
        SJMP _1b
_2:     RET

; dispatch: jumps to the routine of command A (1 to 4), two bytes an entry;
; the routine's RET returns to dispatch's caller.
dispatch:
        DEC A
        RL A
        MOV DPTR,#jump_table
        JMP @A+DPTR
jump_table:
        AJMP do_segment
        AJMP do_bit
        AJMP do_note
        AJMP do_text

do_segment:
        MOV DPTR,#segments
        MOV A,R3
        MOVC A,@A+DPTR
        AJMP put_out

do_bit: MOV A,R3
        CALL bit_mask
        AJMP put_out

; bit_mask: A (0 to 7) becomes a byte with only that bit set. The table
; follows the RET, so A is first moved past the RET's byte.
bit_mask:
        INC A
        MOVC A,@A+PC
        RET
        DB 01h, 02h, 04h, 08h, 10h, 20h, 40h, 80h

do_note:
        MOV A,R3
        RL A                        ; two bytes a note
        MOV R4,A
        MOV DPTR,#notes
        MOVC A,@A+DPTR              ; high byte
        CALL put_out
        MOV A,R4
        INC A
        MOVC A,@A+DPTR              ; low byte
        AJMP put_out

do_text:
        MOV A,R3
        RL A
        MOV R4,A
        MOV DPTR,#messages
        MOVC A,@A+DPTR              ; the message's address, high byte
        XCH A,R4
        INC A
        MOVC A,@A+DPTR              ; low byte
        MOV DPL,A
        MOV DPH,R4
_1:     CLR A
        MOVC A,@A+DPTR
        JZ _2f
        CALL put_out
        INC DPTR
        SJMP _1b
_2:     RET

; put_out: appends A to the output buffer; keeps DPTR.
put_out:
        PUSH DPH
        PUSH DPL
        MOV DPH,out_ptr
        MOV DPL,out_ptr+1
        MOVX @DPTR,A
        INC DPTR
        MOV out_ptr,DPH
        MOV out_ptr+1,DPL
        INC out_count
        POP DPL
        POP DPH
        RET

script: DB CMD_SEGMENT,4, CMD_SEGMENT,2, CMD_BIT,7, CMD_BIT,0
        DB CMD_NOTE,0, CMD_NOTE,2, CMD_TEXT,1, CMD_SEGMENT,9
        DB CMD_END,0

; Segments a to g in bits 0 to 6, lit by a 1.
segments:
        DB 3Fh, 06h, 5Bh, 4Fh, 66h, 6Dh, 7Dh, 07h, 7Fh, 6Fh

; Timer 0 reloads for a half period of each note: 65536 minus
; 921600 / (2 * frequency) machine cycles.
notes:  DW -1047                    ; A4, 440 Hz
        DW -881                     ; C5, 523 Hz
        DW -785                     ; D5, 587 Hz
        DW -699                     ; E5, 659 Hz

messages:
        DW msg_hi, msg_8051, msg_end
msg_hi: DB 'hi',0
msg_8051: DB '8051',0
msg_end: DB 'end',0
