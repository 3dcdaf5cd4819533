; The compilers' float-to-integer idiom: save the control word, set
; rounding toward zero, store, restore; then a store under the restored
; rounding. Flat 32-bit code at 1000h, ended by HLT.
bits 32
org 0x1000

saved equ 0x2000
truncating equ 0x2002
truncated equ 0x2004
rounded equ 0x2008

    fld qword [minus_two_and_a_half]
    fnstcw [saved]
    mov ax, [saved]
    mov bl, 0x0C            ; RC is 00b here, so adding sets it to 11b
    add ah, bl
    mov [truncating], ax
    fldcw [truncating]
    fistp dword [truncated]
    fldcw [saved]
    fld qword [two_and_a_half]
    fistp dword [rounded]
    hlt

align 8
minus_two_and_a_half dq -2.5
two_and_a_half dq 2.5
