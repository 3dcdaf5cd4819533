; HELLO16L.DLL's LIBINFO: DX:AX = its data segment's start, through the
; prologue the loader patches to load the library's data selector.
%include "../ne_kit.inc"
ne_segment
    push ds
    pop ax
    nop
    mov dx, ax
    xor ax, ax
    retf
ne_end
