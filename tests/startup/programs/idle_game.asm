; A DOS game that idles: it asks for a key until three seconds of the BIOS
; clock have passed (55 ticks), then leaves RAN.TXT in its current folder
; and ends with code 0.

%include "../../dos/programs/mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

ticks equ 55

start:
    push cs
    pop ds
    xor ah, ah
    int 0x1A
    mov [first], dx
.idle:
    mov ah, 0x01
    int 0x16
    xor ah, ah
    int 0x1A
    mov ax, dx
    sub ax, [first]
    cmp ax, ticks
    jb .idle
    mov ah, 0x3C
    xor cx, cx
    mov dx, file_name
    int 0x21
    jc .failed
    mov bx, ax
    mov ah, 0x40
    mov cx, text_length
    mov dx, text
    int 0x21
    jc .failed
    mov ah, 0x3E
    int 0x21
    mov ax, 0x4C00
    int 0x21
.failed:
    mov ax, 0x4C01
    int 0x21

first dw 0
file_name db "RAN.TXT", 0
text db "ran to its end"
text_length equ $ - text

mz_end
