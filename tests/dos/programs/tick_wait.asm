; Waits for the BIOS tick count to move, never executing STI: DOS starts a
; program with interrupts enabled, so the timer ticks. Ends with code 2Ah.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    mov ax, 0x40
    mov ds, ax
    mov bx, [0x6C]
unchanged:
    cmp bx, [0x6C]
    je unchanged
    mov ax, 0x4C2A
    int 0x21

mz_end
