; HELLO16L.DLL's library entry: it keeps DI, CX, ES and SI as the task start
; gives them, in its data segment (DS).
%include "../ne_kit.inc"
ne_segment
    mov [0], di
    mov [2], cx
    mov [4], es
    mov [6], si
    mov ax, 1
    retf
ne_end
