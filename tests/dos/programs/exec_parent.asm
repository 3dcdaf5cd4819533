; Runs CHILD.EXE and writes the word AH=4Dh returns to RESULT.BIN; ends with
; code 0, or 1 when EXEC failed.

%include "mz.inc"
%include "result_file.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    push cs
    pop es
    mov [block + 4], cs         ; the tail's segment
    mov ax, 0x4B00
    mov dx, child
    mov bx, block
    int 0x21
    push cs                     ; the child's registers are live now
    pop ds
    jc failed
    mov ah, 0x4D
    int 0x21
    mov [code], ax
    write_result result, code, 2
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

child db "CHILD.EXE", 0
result db "RESULT.BIN", 0
tail db 0, 13
block dw 0, tail, 0, 0, 0, 0, 0
code dw 0

mz_end
