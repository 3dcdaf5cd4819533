; Creates A.TXT with "abcdef", reads back its bytes 2 and 3 after a seek and
; writes them to D.TXT, renames A.TXT to C.TXT, and creates and deletes
; B.TXT. Ends with code 0, or with the error code of the first call that
; failed.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

; Calls INT 21h; on a carry ends the program with the error code in AL.
%macro dos 0
    int 0x21
    jnc %%ok
    jmp failed
%%ok:
%endmacro

start:
    push cs
    pop ds
    mov ah, 0x3C                ; create A.TXT
    xor cx, cx
    mov dx, name_a
    dos
    mov [handle], ax
    mov bx, ax
    mov ah, 0x40                ; write "abcdef"
    mov cx, 6
    mov dx, text
    dos
    mov ax, 0x4200              ; seek to 2
    mov bx, [handle]
    xor cx, cx
    mov dx, 2
    dos
    mov ah, 0x3F                ; read 2 bytes
    mov bx, [handle]
    mov cx, 2
    mov dx, buffer
    dos
    mov ah, 0x3E
    mov bx, [handle]
    dos
    mov ah, 0x3C                ; D.TXT gets them
    xor cx, cx
    mov dx, name_d
    dos
    mov [handle], ax
    mov bx, ax
    mov ah, 0x40
    mov cx, 2
    mov dx, buffer
    dos
    mov ah, 0x3E
    mov bx, [handle]
    dos
    push ds
    pop es
    mov ah, 0x56                ; A.TXT becomes C.TXT
    mov dx, name_a
    mov di, name_c
    dos
    mov ah, 0x3C                ; B.TXT comes and goes
    xor cx, cx
    mov dx, name_b
    dos
    mov bx, ax
    mov ah, 0x3E
    dos
    mov ah, 0x41
    mov dx, name_b
    dos
    mov ax, 0x4C00
    int 0x21
failed:
    mov ah, 0x4C
    int 0x21

name_a db "A.TXT", 0
name_b db "B.TXT", 0
name_c db "C:\C.TXT", 0
name_d db "D.TXT", 0
text db "abcdef"
buffer dw 0
handle dw 0

mz_end
