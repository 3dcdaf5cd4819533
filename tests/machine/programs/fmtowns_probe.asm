; A real-mode program that stands in for the FM Towns DOS extender
; (RUN386.EXE) and probes what the machine gives it: its command tail, the
; CMOS pointer to the BIOS stub block and the block's identification, the
; disk and date BIOS, the vertical-sync interrupt on line 11 through a data
; entry of its own, and a key through the keyboard BIOS. Everything goes out
; on the test ports.

%include "../../dos/programs/mz.inc"
mz_header 0x100, 0x100, 0, 0x1000, 0, start

REPORT  equ 0xE9        ; every byte written is appended to the report
MARK    equ 0xEA        ; 0 opens the count; each line 11 pulse writes its number
DONE    equ 0xEB        ; reads 0 until the test has counted long enough

CMOS_STUB equ 0x3B90    ; CMOS 5C8h: the stub block's linear address, then its length
VSYNC_LINE equ 11
KEYBOARD_LINE equ 1

start:
    ; The command tail at PSP:0080h: its length, the text and the CR.
    mov si, 0x80
    xor cx, cx
    mov cl, [si]
    add cx, 2
    cld
.tail:
    lodsb
    out REPORT, al
    loop .tail

    push cs
    pop ds

    ; Eight CMOS bytes, each at the even port of its pair.
    mov dx, CMOS_STUB
    mov di, stub_address
    mov cx, 8
.cmos:
    in al, dx
    mov [di], al
    inc di
    out REPORT, al
    add dx, 2
    loop .cmos

    ; The stub block's segment, and its 32-byte identification.
    mov ax, [stub_address]
    mov dx, [stub_address + 2]
    mov cl, 4
    shr ax, cl
    mov cl, 12
    shl dx, cl
    or ax, dx
    mov es, ax
    mov si, identification
    xor di, di
    mov cx, identification_length
    repe cmpsb
    mov al, 0
    jne .differs
    mov al, 1
.differs:
    out REPORT, al

    ; Disk BIOS: the no-operation, then the drive status of a device that
    ; is not the CD.
    mov ax, 0x0300
    int 0x93
    mov al, ah
    out REPORT, al
    mov ax, 0x0200
    int 0x93
    mov al, ah
    out REPORT, al

    ; The date and time record.
    mov ah, 0x01
    mov di, date
    int 0x97
    mov al, ah
    out REPORT, al
    mov si, date
    mov cx, 10
.date:
    lodsb
    out REPORT, al
    loop .date

    ; Line 11 calls our own data entry; only it, the keyboard and the
    ; cascade are enabled.
    cli
    mov [vsync_entry + 4], cs
    mov ah, 0x00
    mov dl, VSYNC_LINE
    mov di, vsync_entry
    int 0xAE
    mov al, ah
    out REPORT, al
    mov ah, 0x02
    mov di, masks
    int 0xAE
    mov ah, 0x03
    mov di, masks_back
    int 0xAE
    mov al, [masks_back + 2]
    out REPORT, al
    mov al, [masks_back + 3]
    out REPORT, al

    mov al, 0
    out MARK, al
    sti
.count:
    in al, DONE
    test al, al
    jz .count
    ; Line 11 off, so that the count stays as it was.
    cli
    mov ah, 0x02
    mov di, keyboard_masks
    int 0xAE
    mov al, [pulses]
    out REPORT, al
    sti

    ; The key typed once the count is done: its character and key code.
.key:
    mov ah, 0x09
    int 0x90
    cmp dx, 0xFFFF
    je .key
    cli
    mov al, dl
    out REPORT, al
    mov al, bh
    out REPORT, al

    mov ax, 0x4C00
    int 0x21

; Called far by the line's stub with DS at our data entry's segment.
pulse:
    inc byte [pulses]
    mov al, [pulses]
    out MARK, al
    retf

identification db "Vc1L23A", 0, "90/09/21", "towns", 0, 0, 0, "tbios", 0, 0, 0
identification_length equ $ - identification
stub_address dd 0, 0
date times 10 db 0xEE
; Word 0, then the far address that the stub calls (its segment filled in).
vsync_entry dw 0, pulse, 0
; Enabled lines: byte +2 lines 8-15, byte +3 lines 0-7.
masks db 0, 0, 1 << (VSYNC_LINE - 8), 0x80 | 1 << KEYBOARD_LINE
keyboard_masks db 0, 0, 0, 1 << KEYBOARD_LINE
masks_back db 0, 0, 0, 0
pulses db 0

mz_end
