; A DOS game in miniature: it leaves RAN.TXT in its current folder, the
; user's data folder of the definition that launches it, and ends with code 0.

%include "../../dos/programs/mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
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

file_name db "RAN.TXT", 0
text db "ran to its end"
text_length equ $ - text

mz_end
