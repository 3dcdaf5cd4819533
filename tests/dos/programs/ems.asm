; Finds the expanded-memory manager by its name and by AH=40h, allocates four
; pages, maps them into the frame, writes a pattern through D000h, maps other
; pages there and back, and checks the pattern. Ends with code 0, or with the
; number of the step that failed.

%include "mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

start:
    push cs
    pop ds
    mov bp, 1                   ; the vector's segment names the manager
    mov ax, 0x3567
    int 0x21
    mov si, manager
    mov di, 0x000A
    mov cx, 8
compare:
    mov al, [si]
    cmp al, [es:di]
    jne fail
    inc si
    inc di
    dec cx
    jnz compare

    mov bp, 2
    mov ah, 0x40
    int 0x67
    cmp ah, 0
    jne fail

    mov bp, 3
    mov ah, 0x43
    mov bx, 4
    int 0x67
    cmp ah, 0
    jne fail
    mov [handle], dx

    mov bp, 4
    mov ah, 0x41
    int 0x67
    cmp ah, 0
    jne fail
    mov es, bx

    mov bp, 5                   ; logical pages 0-3 into windows 0-3
    mov ax, 0x4400
    xor bx, bx
    mov dx, [handle]
    int 0x67
    cmp ah, 0
    jne fail
    mov ax, 0x4403
    mov bx, 3
    int 0x67
    cmp ah, 0
    jne fail
    mov byte [es:0x0000], 0xA5
    mov word [es:0xFFFE], 0x1234

    mov bp, 6                   ; page 1 in window 0 hides the pattern
    mov ax, 0x4400
    mov bx, 1
    int 0x67
    cmp ah, 0
    jne fail
    cmp byte [es:0x0000], 0xA5
    je fail

    mov bp, 7                   ; page 0 brings it back
    mov ax, 0x4400
    xor bx, bx
    int 0x67
    cmp ah, 0
    jne fail
    cmp byte [es:0x0000], 0xA5
    jne fail
    cmp word [es:0xFFFE], 0x1234
    jne fail

    xor bp, bp
fail:
    mov ax, bp
    mov ah, 0x4C
    int 0x21

manager db "EMMXXXX0"
handle dw 0

mz_end
