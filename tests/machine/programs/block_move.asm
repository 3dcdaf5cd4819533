; Moves 64 KiB through INT 15h AH=87h with the descriptor table the test
; leaves at 0000:0600, then reports the end on port EAh and idles.
bits 16
org 0x7C00

MARK equ 0xEA
TABLE equ 0x0600

start:
    xor ax, ax
    mov es, ax
    mov si, TABLE
    mov cx, 0x8000          ; words
    mov ah, 0x87
    int 0x15
    mov al, 0xFF
    out MARK, al
.idle:
    jmp .idle
