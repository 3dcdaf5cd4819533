; A program for the bare BIOS machine, loaded at 0000:7C00 with SS:SP at
; 0000:7C00. It asks the BIOS for the equipment word and the configuration
; table, runs the interval timer at 1 kHz for 100 ticks of the BIOS count,
; reads two keys through INT 16h and reports everything on the test ports.
; It keeps to the instructions of a plain real-mode program: MOV, ADD, CMP,
; INC, the conditional and short jumps, LOOP, PUSH and POP, INT, IN and OUT,
; CLI and STI (IRET runs in the BIOS stubs).

bits 16
org 0x7C00

REPORT  equ 0xE9        ; every byte written is appended to the report
MARK    equ 0xEA        ; a write stamps the time with its value; FFh ends the run

TICKS   equ 0x046C      ; the BIOS timer count, low word
PIT_CHANNEL_0 equ 0x40
PIT_CONTROL equ 0x43
PIC_MASK equ 0x21

; Reports AX, low byte first.
%macro report_ax 0
    push ax
    out REPORT, al
    mov al, ah
    out REPORT, al
    pop ax
%endmacro

; Reports CF as the byte 00h or 01h.
%macro report_carry 0
    mov al, 0
    jnc %%clear
    mov al, 1
%%clear:
    out REPORT, al
%endmacro

start:
    cli
    mov ax, 0
    mov ds, ax
    push ds
    pop es
    sti

    ; The interrupt mask the machine starts with: every line open.
    in al, PIC_MASK
    out REPORT, al

    ; The equipment word.
    int 0x11
    report_ax

    ; The configuration table: CF, ES, BX, then its eight bytes.
    mov ah, 0xC0
    int 0x15
    report_carry
    mov ax, es
    report_ax
    mov ax, bx
    report_ax
    mov cx, 8
.table:
    mov al, [es:bx]
    out REPORT, al
    inc bx
    loop .table

    ; Channel 0 in mode 3 with 1193 clocks a period: 1,000.15 Hz. The new
    ; count applies from the next period, so time is taken from the first
    ; tick on.
    mov al, 0x36
    out PIT_CONTROL, al
    mov ax, 1193
    out PIT_CHANNEL_0, al
    mov al, ah
    out PIT_CHANNEL_0, al

    mov ax, [TICKS]
.first_tick:
    cmp ax, [TICKS]
    je .first_tick
    mov al, 1
    out MARK, al
    mov dx, [TICKS]
    add dx, 100
.hundred_ticks:
    mov ax, [TICKS]
    cmp ax, dx
    jne .hundred_ticks
    mov al, 2
    out MARK, al

    ; Two keys, each waited for by the BIOS itself.
    mov ah, 0
    int 0x16
    report_ax
    mov ah, 0
    int 0x16
    report_ax

    mov al, 0xFF
    out MARK, al
.done:
    jmp .done
