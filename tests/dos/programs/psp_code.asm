; A header whose CS is FFF0h and IP 0100h: with the 16-bit wrap, CS is the
; PSP's segment (DS at start). Ends with code 0 when it is, else 1.

%include "mz.inc"
mz_header 0x10, 0x10, 0, 0x0100, 0xFFF0, 0x0100

    mov ax, cs
    mov bx, ds
    cmp ax, bx
    jne wrong
    mov ax, 0x4C00
    int 0x21
wrong:
    mov ax, 0x4C01
    int 0x21

mz_end
