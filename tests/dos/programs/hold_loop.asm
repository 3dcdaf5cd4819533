; Makes HOLD.BIN again and again, at most 10 times: writes 16 times 32,768
; bytes to it, deletes it while its handle is open and writes 16 times more
; through the handle, until a write comes up short, keeping every handle
; open. Then closes them all and writes 32,768 bytes to AGAIN.BIN. Writes
; the number of files made, of whole writes, the short count and AGAIN.BIN's
; count, four words, to HOLD.RES. Ends with code 0, or 1 when a file cannot
; be made or deleted.

%include "mz.inc"
%include "result_file.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
next_file:
    mov ah, 0x3C
    xor cx, cx
    mov dx, name_hold
    int 0x21
    jc failed
    mov bx, [files]
    shl bx, 1
    mov [handles + bx], ax
    mov [handle], ax
    inc word [files]
    call write_half
    jc closing
    mov ah, 0x41                ; the handle still holds what it wrote
    mov dx, name_hold
    int 0x21
    jc failed
    call write_half
    jc closing
    cmp word [files], 10
    jne next_file
closing:
    mov si, [files]
close_next:
    dec si
    mov bx, si
    shl bx, 1
    mov bx, [handles + bx]
    mov ah, 0x3E
    int 0x21
    test si, si
    jnz close_next
    mov ah, 0x3C
    xor cx, cx
    mov dx, name_again
    int 0x21
    jc failed
    mov [handle], ax
    call write_once
    mov [again], ax
    write_result name_result, files, 8
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

; 16 writes through [handle]; carry set when one came up short, its count
; in [count].
write_half:
    mov bp, 16
.next:
    call write_once
    cmp ax, 0x8000
    jne .cut
    inc word [writes]
    dec bp
    jnz .next
    clc
    ret
.cut:
    mov [count], ax
    stc
    ret

; 32,768 bytes of whatever lies at 3000:0000 through [handle]; AX the count
; written, 0 on an error.
write_once:
    mov bx, [handle]
    mov cx, 0x8000
    xor dx, dx
    push ds
    mov ax, 0x3000
    mov ds, ax
    mov ah, 0x40
    int 0x21
    pop ds
    jnc .done
    xor ax, ax
.done:
    ret

name_hold db 'HOLD.BIN', 0
name_again db 'AGAIN.BIN', 0
name_result db 'HOLD.RES', 0
handle dw 0
files dw 0
writes dw 0
count dw 0
again dw 0
handles times 10 dw 0

mz_end
