; Reads the four ports from 3E0h, which no device claims, with one 32-bit
; IN for ever, counting the reads in the dword at 0000:0500.
bits 16
org 0x7C00

COUNT equ 0x0500

start:
    xor ax, ax
    mov ds, ax
    mov dword [COUNT], 0
    mov dx, 0x3E0
.read:
    in eax, dx
    inc dword [COUNT]
    jmp .read
