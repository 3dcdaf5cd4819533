; Sets mode 13h through INT 10h, draws the 256 colours of the default
; palette as a bar of 8 lines at (32, 100), and reports the end on port EAh.
bits 16
org 0x7C00

start:
    mov ax, 0x0013
    int 0x10
    mov ax, 0xA000
    mov es, ax
    mov di, 100 * 320 + 32
    mov dx, 8
.line:
    xor al, al
    mov cx, 256
.pixel:
    stosb
    inc al
    loop .pixel
    add di, 320 - 256
    dec dx
    jnz .line
    mov al, 0xFF
    out 0xEA, al
.idle:
    jmp .idle
