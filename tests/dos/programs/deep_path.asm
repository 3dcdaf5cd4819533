; Asks three times for the attributes of a relative path of 5,000
; one-letter folders that do not exist (10,005 characters, at 2000:0000).
; Ends with code 0 when each call failed with error 3, else 1.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    mov ax, 0x2000
    mov ds, ax
    xor bx, bx
folders:
    mov word [bx], 'A\'
    add bx, 2
    cmp bx, 10000
    jne folders
    mov word [bx], 'X.'
    mov word [bx + 2], 'TX'
    mov word [bx + 4], 'T'
    mov cx, 3
ask:
    mov ax, 0x4300
    xor dx, dx
    int 0x21
    jnc failed
    cmp ax, 3
    jne failed
    loop ask
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21

mz_end
