; MEMLIB.DLL's library entry: it keeps the instance (DI) and heap size (CX)
; the task start gives it in its data segment, which DS holds.
%include "../ne_kit.inc"
ne_segment
    mov [2], di
    mov [4], cx
    mov ax, 1
    retf
ne_end
