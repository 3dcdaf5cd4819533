; A relocated child: the word at `fixed` holds 0 in the file and the load
; segment once loaded, which is CS here. Ends with code 5 when it is, else 6.

%include "mz.inc"
mz_header 0x10, 0x10, 0, 0x0100, 0, start, fixed + 1

start:
fixed:
    mov ax, 0
    mov bx, cs
    cmp ax, bx
    jne wrong
    mov ax, 0x4C05
    int 0x21
wrong:
    mov ax, 0x4C06
    int 0x21

mz_end
