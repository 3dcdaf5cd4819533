; Sets VESA mode 103h (800 x 600, 256 colours), writes pixels through
; INT 10h AH=0Ch at the top left corner and at the bottom right one, which
; lies past the first 64 KiB of the picture, reads the second back through
; AH=0Dh into 0000:0500h, then reports the end on port EAh.
bits 16
org 0x7C00

start:
    mov ax, 0x4F02
    mov bx, 0x0103
    int 0x10
    mov ax, 0x0C07          ; colour 7 at (0, 0)
    xor bx, bx
    xor cx, cx
    xor dx, dx
    int 0x10
    mov ax, 0x0C05          ; colour 5 at (799, 599)
    mov cx, 799
    mov dx, 599
    int 0x10
    mov ah, 0x0D
    int 0x10
    xor bx, bx
    mov ds, bx
    mov [0x0500], al
    mov al, 0xFF
    out 0xEA, al
.idle:
    jmp .idle
