; The CPU benchmark's register loop (ADD, SUB, CMP, DEC, JNZ) as a DOS
; program: 256 rounds of 65536 passes, then exit code 0.

%include "../../../tests/dos/programs/mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    mov bp, 256
    mov bx, 3
round:
    xor si, si
pass:
    add ax, bx
    sub cx, dx
    cmp ax, cx
    dec si
    jnz pass
    dec bp
    jnz round
    mov ax, 0x4C00
    int 0x21

mz_end
