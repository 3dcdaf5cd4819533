; REP MOVSW of 32 KiB from the program's segment to the next 64 KiB, 4096
; times, then exit code 0.

%include "../../../tests/dos/programs/mz.inc"
mz_header 0x1900, 0x1900, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov ax, cs
    add ax, 0x1000
    mov es, ax
    cld
    mov bp, 4096
round:
    xor si, si
    xor di, di
    mov cx, 0x4000
    rep movsw
    dec bp
    jnz round
    mov ax, 0x4C00
    int 0x21

mz_end
