; Shrinks its own block, allocates a block B and rewrites B's control block
; as 'M' with size FFFFh, so that the block after B is B again, then asks
; for more memory: the kernel's walk meets a chain that closes on itself.
; Ends with code 1 when a call failed before that; reaching the end is a
; fault too (code 2).

%include "mz.inc"
mz_header 0x100, 0xFFFF, 0, 0x1000, 0, start

start:
    mov ah, 0x4A
    mov bx, 0x110
    int 0x21
    jc failed
    mov ah, 0x48
    mov bx, 0x10
    int 0x21
    jc failed
    dec ax
    mov es, ax
    mov byte [es:0], 'M'
    mov word [es:3], 0xFFFF
    mov ah, 0x48
    mov bx, 0x200
    int 0x21
    mov ax, 0x4C02
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

mz_end
