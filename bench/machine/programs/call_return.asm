; A near CALL to a RET, DEC and JNZ: 256 rounds of 65536 passes, then exit
; code 0.

%include "../../../tests/dos/programs/mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    mov bp, 256
round:
    xor si, si
pass:
    call leaf
    dec si
    jnz pass
    dec bp
    jnz round
    mov ax, 0x4C00
    int 0x21
leaf:
    ret

mz_end
