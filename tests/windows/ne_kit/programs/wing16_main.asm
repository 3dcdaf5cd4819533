; WING16.EXE's code: a WinG bitmap of WinG's own recommended format made
; 320 x 300, two pixels written through its huge pointer (one past the
; first 64 KiB), two colours set, the bitmap blitted to a 32-bpp bitmap
; and the pixels read back there, then the line written to RESULT.TXT.
%include "../ne_kit.inc"
%include "wing16.inc"
ne_segment
    ne_call KERNEL, INITTASK
    push ds
    push word info
    ne_call WING, WINGRECOMMENDDIBFORMAT
    mov word [info + 4], 320
    mov word [info + 8], -300
    ne_call WING, WINGCREATEDC
    mov [v_wing_dc], ax
    push ax
    push ds
    push word info
    push ds
    push word v_bits
    ne_call WING, WINGCREATEBITMAP
    mov [v_bitmap], ax

    les di, [v_bits]
    mov byte [es:di], 5         ; pixel 0, 0
    ne_offset_ordinal KERNEL, 114
    mov bx, es
    add bx, ax                  ; the next 64 KiB
    mov es, bx
    mov byte [es:100h], 7       ; pixel 192, 205

    push word [v_bitmap]
    push word 0
    push word 0
    ne_call WING, WINGGETDIBPOINTER
    mov [v_same], dx
    push word [v_bitmap]
    push word 14
    push ds
    push word bitmap
    ne_call GDI, GETOBJECT
    mov ax, [bitmap + 12]
    sub ax, [v_same]            ; 0 when they agree
    cmp ax, 1
    mov ax, 0
    adc ax, 0
    mov [v_same], ax

    push word [v_wing_dc]
    push word [v_bitmap]
    ne_call GDI, SELECTOBJECT
    push word [v_wing_dc]
    push word 5
    push word 1
    push ds
    push word colours
    ne_call WING, WINGSETDIBCOLORTABLE
    push word [v_wing_dc]
    push word 7
    push word 1
    push ds
    push word colours + 4
    ne_call WING, WINGSETDIBCOLORTABLE

    push word 0
    ne_call GDI, CREATECOMPATIBLEDC
    mov [v_target_dc], ax
    push word 16
    push word 16
    push word 1
    push word 32
    push word 0
    push word 0
    ne_call GDI, CREATEBITMAP
    push word [v_target_dc]
    push ax
    ne_call GDI, SELECTOBJECT
    push word [v_target_dc]     ; pixel 0, 0 to 1, 1
    push word 1
    push word 1
    push word 1
    push word 1
    push word [v_wing_dc]
    push word 0
    push word 0
    ne_call WING, WINGBITBLT
    push word [v_target_dc]     ; pixel 192, 205 to 3, 3
    push word 3
    push word 3
    push word 1
    push word 1
    push word [v_wing_dc]
    push word 192
    push word 205
    ne_call WING, WINGBITBLT
    push word [v_target_dc]
    push word 1
    push word 1
    ne_call GDI, GETPIXEL
    mov [v_pixels], ax
    mov [v_pixels + 2], dx
    push word [v_target_dc]
    push word 3
    push word 3
    ne_call GDI, GETPIXEL
    mov [v_pixels + 4], ax
    mov [v_pixels + 6], dx

    push word [v_same]
    push word [v_pixels + 6]
    push word [v_pixels + 4]
    push word [v_pixels + 2]
    push word [v_pixels]
    push ds
    push word line_format
    push ds
    push word output
    ne_call USER, _WSPRINTF
    add sp, 18
    mov [v_length], ax
    ne_write_file result_file, output, [v_length]
    mov ax, 4C00h
    ne_call KERNEL, DOS3CALL
ne_end
