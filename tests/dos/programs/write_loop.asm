; Writes 65,535 bytes at a time to GROW.BIN, at most 1,000 times, until a
; write comes up short, and deletes the file; then writes the number of
; whole writes and the short count, two words, to GROW.RES. Ends with code
; 0, or 1 when a file cannot be made or deleted.

%include "mz.inc"
%include "result_file.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov ah, 0x3C
    xor cx, cx
    mov dx, name_grow
    int 0x21
    jc failed
    mov [handle], ax
    xor si, si
again:
    mov bx, [handle]
    mov cx, 0xFFFF
    xor dx, dx
    push ds
    mov ax, 0x3000              ; whatever lies there
    mov ds, ax
    mov ah, 0x40
    int 0x21
    pop ds
    mov [count], ax
    jc short_write
    cmp ax, 0xFFFF
    jne short_write
    inc si
    cmp si, 1000
    jne again
short_write:
    mov [writes], si
    mov ah, 0x3E
    mov bx, [handle]
    int 0x21
    mov ah, 0x41                ; what it held may be written again
    mov dx, name_grow
    int 0x21
    jc failed
    write_result name_result, writes, 4
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

name_grow db 'GROW.BIN', 0
name_result db 'GROW.RES', 0
handle dw 0
writes dw 0
count dw 0

mz_end
