; A routine of one of MEMTEST.EXE's own segments, at offset 0 (entries 1 and
; 2): AX = 0F1Eh, DX = its code selector.
%include "../ne_kit.inc"
ne_segment
    mov ax, 0F1Eh
    mov dx, cs
    retf
ne_end
