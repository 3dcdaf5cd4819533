; Asks the Sound Blaster's DSP and the MPU-401 for answers for ever and
; never reads one: E8h (the test byte, 00h), E0h 5Ah (its complement,
; A5h), E1h (the version, 04h 05h), E2h 00h with DMA channel 1 masked (a
; byte for memory that never goes out), and the MPU-401's reset, each
; acknowledged with FEh.
bits 16
org 0x7C00

DSP_COMMAND equ 0x22C
MPU_COMMAND equ 0x331
DMA_MASK equ 0x0A

start:
    mov al, 0x05            ; set the mask of channel 1
    out DMA_MASK, al
.flood:
    mov dx, DSP_COMMAND
    mov al, 0xE8
    out dx, al
    mov al, 0xE0
    out dx, al
    mov al, 0x5A
    out dx, al
    mov al, 0xE1
    out dx, al
    mov al, 0xE2
    out dx, al
    mov al, 0x00
    out dx, al
    mov dx, MPU_COMMAND
    mov al, 0xFF
    out dx, al
    jmp .flood
