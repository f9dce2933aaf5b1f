; blink.a51: blinks the board's LED from the timer 0 interrupt.
;
; Timer 0 overflows every 10 ms. Its interrupt routine works in register
; bank 1, so it needs to save nothing but PSW and A: R7 counts the overflows
; down from 10 and, when it reaches 0, the routine toggles the LED (so the
; LED changes every 100 ms) and counts the toggles in R6. The main program
; waits until the LED has changed 7 times, then stops the timer and halts.
;
; Leaves: the LED on (P1 = 0FEh, it started off); toggles (30h) = 7;
; bank 1's R6 (0Eh) = 7 and R7 (0Fh) = 10; bank 0's R7 (07h) = 0A5h, which
; the interrupt routine does not touch; SP = 5Fh, as at the start.

.include "board.inc"

BLINK_COUNT     EQU 7               ; LED changes before the program stops
TICKS_PER_BLINK EQU 10              ; timer overflows between two changes

        DATA 30h
toggles: DS 1                       ; LED changes so far

        ORG 0000h                   ; reset
        LJMP start

        ORG 000Bh                   ; timer 0 overflow interrupt
        LJMP timer0_isr

        ORG 0030h
start:  MOV SP,#STACK_BASE-1
        MOV PSW,#BANK_1             ; the interrupt routine's registers
        MOV R7,#TICKS_PER_BLINK
        MOV R6,#0
        MOV PSW,#BANK_0
        MOV R7,#0A5h                ; bank 0's R7, to show it stays as it is
        MOV toggles,#0
        SETB LED_PIN                ; LED off
        MOV TMOD,#TMOD_T0_16BIT
        MOV TH0,#HB TICK_RELOAD
        MOV TL0,#LB TICK_RELOAD
        SETB TR0                    ; timer 0 runs
        SETB ET0                    ; and may interrupt
        SETB EA
wait:   MOV A,toggles
        CJNE A,#BLINK_COUNT,wait
        CLR EA
        CLR TR0
halt:   SJMP $

; Timer 0 overflow: start the next 10 ms, count down, toggle the LED.
timer0_isr:
        PUSH PSW
        PUSH ACC
        MOV PSW,#BANK_1             ; switch banks by writing PSW whole
        MOV TH0,#HB TICK_RELOAD
        MOV TL0,#LB TICK_RELOAD
        DJNZ R7,_1f                 ; not yet time for a change
        MOV R7,#TICKS_PER_BLINK
        CPL LED_PIN
        INC R6
        MOV A,R6
        MOV toggles,A               ; tell the main program
_1:     POP ACC
        POP PSW                     ; back to the interrupted program's bank
        RETI
