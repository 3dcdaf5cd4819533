; Counts timer interrupts with a handler of its own in front of the BIOS's
; while AH=07h waits for a key, then puts the vector back, writes the count
; to TICKS.BIN and ends with the key as its code.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov ax, 0x3508              ; the BIOS's handler
    int 0x21
    mov [old_vector], bx
    mov [old_vector + 2], es
    mov ax, 0x2508
    mov dx, tick
    int 0x21
    mov ah, 0x07
    int 0x21
    mov [key], al
    push ds
    mov ax, 0x2508
    lds dx, [old_vector]
    int 0x21
    pop ds
    mov ah, 0x3C
    xor cx, cx
    mov dx, name
    int 0x21
    mov bx, ax
    mov ah, 0x40
    mov cx, 2
    mov dx, ticks
    int 0x21
    mov ah, 0x3E
    int 0x21
    mov ah, 0x4C
    mov al, [key]
    int 0x21

tick:
    inc word [cs:ticks]
    jmp far [cs:old_vector]

old_vector dw 0, 0
ticks dw 0
key db 0
name db "TICKS.BIN", 0

mz_end
