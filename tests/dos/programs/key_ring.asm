; Forges the BIOS keyboard buffer: head 001Eh, tail 0021h (odd, so the
; head never meets it) and sixteen F11 key words in the ring. INT 16h
; AH=01h must come back; its zero flag goes to RING.BIN. Then AH=00h waits
; for a key that never comes, until the run is stopped.

%include "mz.inc"
%include "result_file.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov ax, 0x40
    mov es, ax
    mov word [es:0x1A], 0x1E
    mov word [es:0x1C], 0x21
    mov bx, 0x1E
fill:
    mov word [es:bx], 0x8500
    add bx, 2
    cmp bx, 0x3E
    jne fill
    mov ah, 0x01
    int 0x16
    jnz key
    mov byte [record], 1
key:
    write_result name, record, 1
    mov ah, 0x00
    int 0x16
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

name db "RING.BIN", 0
record db 0

mz_end
