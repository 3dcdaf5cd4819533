; Sets VESA mode 103h (800 x 600, 256 colours), fills the first eight
; 64 KiB banks of its memory through window A with the bytes 1 to 8, puts
; the cursor on row 24 and prints a line feed through INT 10h AH=0Eh, which
; scrolls the picture up one text row; then reports the end on port EAh.
bits 16
org 0x7C00

start:
    mov ax, 0x4F02
    mov bx, 0x0103
    int 0x10
    mov ax, 0xA000
    mov es, ax
    xor dx, dx              ; the bank
.bank:
    push dx
    mov ax, 0x4F05          ; window A to bank DX
    xor bx, bx
    int 0x10
    pop dx
    mov al, dl
    inc al
    mov ah, al
    xor di, di
    mov cx, 0x8000
    rep stosw
    inc dx
    cmp dx, 8
    jne .bank
    mov ah, 0x02
    xor bh, bh
    mov dx, 0x1800          ; row 24, column 0
    int 0x10
    mov ax, 0x0E0A
    int 0x10
    mov al, 0xFF
    out 0xEA, al
.idle:
    jmp .idle
