; Allocates 10h paragraphs, grows the block to 20h, frees it, then walks the
; control blocks from the list of lists and writes to WALK.BIN the block's
; segment, the size the resize reported back, and for each control block its
; segment, owner and size. Ends with code 0, or 1 when a call failed.

%include "mz.inc"
%include "result_file.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov ah, 0x48
    mov bx, 0x10
    int 0x21
    jc failed
    mov [record], ax
    mov es, ax
    mov ah, 0x4A
    mov bx, 0x20
    int 0x21
    jc failed
    mov [record + 2], bx
    mov ah, 0x49
    int 0x21
    jc failed
    mov ah, 0x52
    int 0x21
    mov ax, [es:bx - 2]
    mov di, record + 4
walk:
    mov es, ax
    mov [di], ax
    mov bx, [es:1]
    mov [di + 2], bx
    mov bx, [es:3]
    mov [di + 4], bx
    add di, 6
    cmp byte [es:0], 'Z'
    je walked
    add ax, bx
    inc ax
    jmp walk
walked:
    mov [length], di
    sub word [length], record
    write_result name, record, [length]
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

name db "WALK.BIN", 0
length dw 0
record times 64 dw 0

mz_end
