; MEMLIB.DLL's exports, each with the prologue the loader patches to load
; the library's data selector: LIBVALUE (offset 0) returns the library's
; first data word, LIBINSTANCE (offset 20h) the instance its entry kept.
%include "../ne_kit.inc"
ne_segment
%macro library_function 1
    push ds
    pop ax
    nop
    inc bp
    push bp
    mov bp, sp
    push ds
    mov ds, ax
    mov ax, [%1]
    pop ds
    pop bp
    dec bp
    retf
%endmacro
    library_function 0
    align 32, db 90h
    library_function 2
ne_end
