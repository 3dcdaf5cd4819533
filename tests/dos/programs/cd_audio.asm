; Finds the CD-ROM extension, checks drive D:, asks for the directory record
; of D:\GAME.DAT and plays 750 sectors from sector 4500 through a device
; request. Ends with code 0, or with the number of the step that failed.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    push cs
    pop es
    mov bp, 1                   ; one drive letter, D:
    mov ax, 0x1500
    xor bx, bx
    int 0x2F
    cmp bx, 1
    jne fail
    cmp cx, 3
    jne fail

    mov bp, 2
    mov ax, 0x150B
    mov cx, 3
    int 0x2F
    cmp ax, 1
    jne fail
    cmp bx, 0xADAD
    jne fail

    mov bp, 3                   ; the record of the first file looked up
    mov ax, 0x150F
    mov bx, path
    mov cx, 3
    mov si, cs
    mov di, record
    int 0x2F
    jc fail
    cmp word [record + 2], 100
    jne fail

    mov bp, 4
    mov ax, 0x1510
    mov bx, request
    mov cx, 3
    int 0x2F
    cmp word [request + 3], 0x0200
    jne fail

    xor bp, bp
fail:
    mov ax, bp
    mov ah, 0x4C
    int 0x21

path db "\GAME.DAT", 0
request:
    db 0x1A, 0, 0x84            ; length, subunit, PLAY AUDIO
    dw 0                        ; status
    times 8 db 0
    db 0                        ; HSG
    dd 4500, 750                ; start, sectors
record times 64 db 0

mz_end
