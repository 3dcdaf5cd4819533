; Says hello through AH=09h and through handle 1, then ends with code 7.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov dx, greeting
    mov ah, 0x09
    int 0x21
    mov ah, 0x40
    mov bx, 1
    mov cx, world_length
    mov dx, world
    int 0x21
    mov ax, 0x4C07
    int 0x21

greeting db "Hello$"
world db ", world"
world_length equ $ - world

mz_end
