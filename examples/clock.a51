; clock.a51: a clock with an alarm that reports on the serial line.
;
; Timer 0 interrupts every 10 ms. The interrupt routine works in register
; bank 1: R7 counts 100 interrupts to a second, and each second it counts
; the time of day on in packed BCD, seconds, minutes and hours, each field
; wrapping at the limit that a table gives, and at midnight the day of the
; week. It then sets the bit NEW_SECOND for the main program.
;
; The main program sets the clock to Saturday 23:59:58, greets on the
; serial line (9600 baud, timer 1) and sends the day and time, such as
; "Sat 23:59:58", first at once and then each second. The day's name comes
; from a table, the digits from the BCD fields. When the time equals the
; alarm time (a table in code memory, 00:00:00), it lights the LED and adds
; " alarm" to the line. After three seconds it stops the clock, says
; "stopped" and halts. It sends:
;   clock demo, alarm at 00:00:00
;   Sat 23:59:58
;   Sat 23:59:59
;   Sun 00:00:00 alarm
;   Sun 00:00:01
;   stopped
; each line ended by CR and LF.
;
; Leaves: the text on the serial line; seconds (30h) = 01h, minutes (31h)
; = 00h, hours (32h) = 00h, weekday (33h) = 0 (Sunday); reports (34h) = 3;
; the LED on (P1 = 0FEh); SP = 5Fh.

.include "board.inc"

RUN_SECONDS     EQU 3               ; seconds to run
NEW_SECOND      EQU 20h.0           ; set by the interrupt each second
SUNDAY          EQU 0
SATURDAY        EQU 6

; The time of day. seconds, minutes and hours must stay in this order: the
; interrupt routine counts them on one after the other.
        DATA 30h
seconds: DS 1                       ; packed BCD, 00h to 59h
minutes: DS 1                       ; packed BCD, 00h to 59h
hours:  DS 1                        ; packed BCD, 00h to 23h
weekday: DS 1                       ; 0 (Sunday) to 6 (Saturday)
reports: DS 1                       ; lines sent since the clock started

        ORG 0000h                   ; reset
        LJMP start

        ORG 000Bh                   ; timer 0 overflow interrupt
        LJMP timer0_isr

; ---------------------------------------------------------------------
; The main program.
        ORG 0030h
start:  MOV SP,#STACK_BASE-1
        SETB LED_PIN                ; LED off
        CLR NEW_SECOND
        MOV PSW,#BANK_1
        MOV R7,#TICKS_PER_SEC       ; the interrupt routine's tick counter
        MOV PSW,#BANK_0
        MOV seconds,#58h            ; Saturday 23:59:58
        MOV minutes,#59h
        MOV hours,#23h
        MOV weekday,#SATURDAY
        MOV reports,#0
        CALL serial_init
        MOV DPTR,#greeting
        CALL put_str
        CALL timer_init             ; the clock runs from here on
        CALL report

; The interrupt routine changes the time only right after it has set
; NEW_SECOND, a second before it changes it again: so the main program can
; read the fields one by one while it sends them.
next:   JNB NEW_SECOND,$
        CLR NEW_SECOND
        CALL report
        INC reports
        MOV A,reports
        CJNE A,#RUN_SECONDS,next

        CLR EA                      ; stop the clock
        CLR TR0
        MOV DPTR,#stopped
        CALL put_str
        JNB TI,$                    ; let the last character go out
halt:   SJMP $

; report: sends one line: the day, the time, " alarm" if it is due.
report: CALL put_time
        CALL check_alarm
        MOV A,#CR_CHAR
        CALL put_char
        MOV A,#LF_CHAR
        AJMP put_char

; check_alarm: when the time equals alarm_time, lights the LED and sends
; " alarm". Uses DPTR, R0 and R6.
check_alarm:
        MOV DPTR,#alarm_time
        MOV R0,#seconds
        MOV R6,#3                   ; fields to compare
_1:     CLR A
        MOVC A,@A+DPTR
        XRL A,@R0
        JNZ _2f                     ; a field differs: no alarm
        INC DPTR
        INC R0
        DJNZ R6,_1b
        CLR LED_PIN                 ; LED on
        MOV DPTR,#alarm_text
        CALL put_str
_2:     RET

; put_time: sends the day's name and the time, "Sat 23:59:58".
put_time:
        MOV A,weekday               ; day_names + 4 * weekday
        RL A
        RL A
        ADD A,#LB day_names
        MOV DPL,A
        CLR A
        ADDC A,#HB day_names
        MOV DPH,A
        CALL put_str
        MOV A,#' '
        CALL put_char
        MOV A,hours
        CALL put_bcd
        MOV A,#':'
        CALL put_char
        MOV A,minutes
        CALL put_bcd
        MOV A,#':'
        CALL put_char
        MOV A,seconds
        AJMP put_bcd

; ---------------------------------------------------------------------
; Timer 0 overflow, every 10 ms: start the next 10 ms; every 100th time,
; count the time on and tell the main program.
timer0_isr:
        PUSH PSW
        PUSH ACC
        MOV PSW,#BANK_1             ; R0, R2 and R7 of bank 1 from here
        MOV TH0,#HB TICK_RELOAD
        MOV TL0,#LB TICK_RELOAD
        DJNZ R7,isr_done            ; not yet a whole second
        MOV R7,#TICKS_PER_SEC
        SETB NEW_SECOND
        MOV R0,#seconds
        MOV R2,#0                   ; field number: its limit's place
_1:     MOV A,@R0
        ADD A,#1
        DA A                        ; count on in BCD
        MOV @R0,A
        MOV A,R2
        CALL field_limit
        XRL A,@R0
        JNZ isr_done                ; below its limit: done
        MOV @R0,A                   ; at its limit: 00, carry to the next
        INC R0
        INC R2
        CJNE R2,#3,_1b
        INC @R0                     ; midnight: R0 is at weekday
        CJNE @R0,#7,isr_done
        MOV @R0,#SUNDAY
isr_done:
        POP ACC
        POP PSW
        RETI

; field_limit: A = the BCD value at which field A (0 seconds, 1 minutes,
; 2 hours) wraps to 00. The table follows the RET.
field_limit:
        INC A
        MOVC A,@A+PC
        RET
        DB 60h, 60h, 24h

; ---------------------------------------------------------------------
; Set-up and serial output.

; timer_init: timer 0 in 16-bit mode, interrupting every 10 ms; keeps
; timer 1 as serial_init left it.
timer_init:
        MOV A,TMOD
        ANL A,#0F0h
        ORL A,#TMOD_T0_16BIT
        MOV TMOD,A
        MOV TH0,#HB TICK_RELOAD
        MOV TL0,#LB TICK_RELOAD
        SETB TR0
        SETB ET0
        SETB EA
        RET

; serial_init: 9600 baud from timer 1; marks the sender free.
serial_init:
        MOV TMOD,#TMOD_T1_RELOAD
        MOV TH1,#BAUD_9600
        MOV TL1,#BAUD_9600
        SETB TR1
        MOV SCON,#SCON_MODE1
        SETB TI
        RET

; put_char: sends A when the previous character has gone.
put_char:
        JNB TI,$
        CLR TI
        MOV SBUF,A
        RET

; put_str: sends the string at DPTR up to its zero byte.
put_str:
        CLR A
        MOVC A,@A+DPTR
        JZ _1f
        CALL put_char
        INC DPTR
        SJMP put_str
_1:     RET

; put_bcd: sends the packed BCD byte A as two digits.
put_bcd:
        PUSH ACC
        SWAP A
        ANL A,#0Fh
        ADD A,#'0'
        CALL put_char
        POP ACC
        ANL A,#0Fh
        ADD A,#'0'
        AJMP put_char

; ---------------------------------------------------------------------
; Tables.

alarm_time:
        DB 00h, 00h, 00h            ; seconds, minutes, hours, in BCD

; The days' names, four bytes each, Sunday first.
day_names:
        DB 'Sun',0, 'Mon',0, 'Tue',0, 'Wed',0
        DB 'Thu',0, 'Fri',0, 'Sat',0

greeting:
        DB 'clock demo, alarm at 00:00:00',CR_CHAR,LF_CHAR,0
alarm_text:
        DB ' alarm',0
stopped:
        DB 'stopped',CR_CHAR,LF_CHAR,0

        END
