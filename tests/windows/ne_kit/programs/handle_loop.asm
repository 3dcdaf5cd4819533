; HANDLOOP.EXE: 100,000 calls of KERNEL's GLOBALHANDLE through its stub,
; then the DOS3CALL exit; the benchmark of a 16-bit call times the run.
%include "../ne_kit.inc"
ne_segment
    mov si, 10
.outer:
    mov cx, 10000
.inner:
    push cx
    push word 1237h
    ne_call KERNEL, GLOBALHANDLE
    pop cx
    loop .inner
    dec si
    jnz .outer
    mov ax, 4C00h
    ne_call KERNEL, DOS3CALL
ne_end
