; MEMTEST.EXE's start segment: KERNEL's memory rows by name and by ordinal,
; a walk over a 200 KiB block with __AHINCR, a copy across a tile, a local
; heap in DGROUP, MEMLIB's exports and the program's own segments. Each
; result goes to DGROUP (memtest.inc); then the program idles.
%include "../ne_kit.inc"
%include "memtest.inc"
ne_segment
start:
    mov [r_instance], di
    ne_call KERNEL, INITTASK
    mov [r_psp], ax

    push word 0                 ; fixed
    push word 3                 ; 32000h bytes: 200 KiB
    push word 2000h
    ne_call KERNEL, GLOBALALLOC
    mov [r_handle], ax
    push ax
    ne_call_ordinal KERNEL, 18  ; GLOBALLOCK
    mov [r_lock_offset], ax
    mov [r_lock_selector], dx

    ; Each tile's first word is its number; the first tile ends in A55Ah.
    ne_offset_ordinal KERNEL, 114   ; __AHINCR
    mov bx, ax
    mov si, [r_lock_selector]
    mov es, si
    mov word [es:0FFFEh], 0A55Ah
    xor ax, ax
    mov cx, 4
.fill:
    mov es, si
    mov [es:0], ax
    inc ax
    add si, bx
    loop .fill
    mov si, [r_lock_selector]
    mov di, r_tiles
    mov cx, 4
.read:
    mov es, si
    mov ax, [es:0]
    mov [di], ax
    add di, 2
    add si, bx
    loop .read

    push ds                     ; to DGROUP:r_copy
    push word r_copy
    push word [r_lock_selector] ; from the first tile's last word on
    push word 0FFFEh
    push word 0                 ; 4 bytes
    push word 4
    ne_call KERNEL, HMEMCPY

    push ds
    push word local_start
    push word local_end
    ne_call KERNEL, LOCALINIT
    mov [r_local_init], ax
    push word 0
    push word 32
    ne_call KERNEL, LOCALALLOC
    mov [r_local], ax

    push word [r_handle]
    ne_call KERNEL, GLOBALFREE
    mov [r_free], ax

    ne_call MEMLIB, LIBVALUE
    mov [r_lib_name], ax
    ne_call_ordinal MEMLIB, 2
    mov [r_lib_ordinal], ax
    ne_call_entry 1
    mov [r_fixed], ax
    ne_call_entry 2
    mov [r_moved], ax
    mov [r_moved_cs], dx

    mov word [r_done], 600Dh
.idle:
    jmp .idle
ne_end
