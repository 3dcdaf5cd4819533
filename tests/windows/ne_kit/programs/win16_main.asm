; WIN16.EXE's code: a class, a window and a timer, then a GET/TRANSLATE/
; DISPATCHMESSAGE loop until WM_QUIT. The window procedure logs every
; message it gets, paints on WM_PAINT (a fill, a text, three pixels read
; back and the text's extent), posts WM_CLOSE at the first WM_TIMER, leaves
; the rest to DEFWINDOWPROC and quits with code 4 on WM_DESTROY. The log
; goes to RESULT.TXT through DOS3CALL before the program exits with the quit code, after a second
; window's rectangle shows that x and y are signed.
%include "../ne_kit.inc"
%include "win16.inc"
ne_segment
    mov [v_instance], di
    ne_call KERNEL, INITTASK
    mov word [v_log_at], log
    push word 0
    push word 00FFh             ; red
    ne_call GDI, CREATESOLIDBRUSH
    mov [v_brush], ax

    mov word [wndclass + 2], window_procedure
    mov [wndclass + 4], cs
    mov ax, [v_instance]
    mov [wndclass + 10], ax
    mov word [wndclass + 22], class_name
    mov [wndclass + 24], ds
    push ds
    push word wndclass
    ne_call USER, REGISTERCLASS

    push ds
    push word class_name
    push ds
    push word title
    push word 8000h             ; WS_POPUP
    push word 0
    push word 0                 ; x, y, width, height
    push word 0
    push word 32
    push word 32
    push word 0                 ; parent, menu
    push word 0
    push word [v_instance]
    push word 0                 ; the creation parameter
    push word 0
    ne_call USER, CREATEWINDOW
    mov [v_hwnd], ax
    push ax
    push word 1                 ; SW_SHOWNORMAL
    ne_call USER, SHOWWINDOW
    push word [v_hwnd]
    push word 1                 ; timer 1 every 20 ms, no procedure
    push word 20
    push word 0
    push word 0
    ne_call USER, SETTIMER

.next:
    push ds
    push word msg
    push word 0
    push word 0
    push word 0
    ne_call USER, GETMESSAGE
    test ax, ax
    jz .quit
    push ds
    push word msg
    ne_call USER, TRANSLATEMESSAGE
    push ds
    push word msg
    ne_call USER, DISPATCHMESSAGE
    jmp .next

.quit:
    ; A second window at x = FF9Ch, y = FF38h: the window rectangle comes
    ; back at -100, -200; SETWINDOWPOS's FFFFh makes it topmost.
    push ds
    push word class_name
    push ds
    push word title
    push word 8000h
    push word 0
    push word 0FF9Ch
    push word 0FF38h
    push word 20
    push word 10
    push word 0
    push word 0
    push word [v_instance]
    push word 0
    push word 0
    ne_call USER, CREATEWINDOW
    mov [v_hwnd], ax
    push ax
    push ds
    push word probe_rect
    ne_call USER, GETWINDOWRECT
    push word [v_hwnd]          ; HWND_TOPMOST (FFFFh, -1) without moving or sizing
    push word 0FFFFh
    push word 0
    push word 0
    push word 0
    push word 0
    push word 13h
    ne_call USER, SETWINDOWPOS
    push word [v_hwnd]
    push word 0FFECh            ; GWL_EXSTYLE (-20)
    ne_call USER, GETWINDOWLONG
    and ax, 8                   ; WS_EX_TOPMOST
    push ax
    push word [v_hwnd]
    ne_call USER, DESTROYWINDOW
    push word [probe_rect + 6]
    push word [probe_rect + 4]
    push word [probe_rect + 2]
    push word [probe_rect]
    push ds
    push word rect_format
    push ds
    push word [v_log_at]
    ne_call USER, _WSPRINTF
    add sp, 18
    add [v_log_at], ax

    push word [msg + 4]
    push ds
    push word quit_format
    push ds
    push word [v_log_at]
    ne_call USER, _WSPRINTF
    add sp, 10
    add [v_log_at], ax
    sub word [v_log_at], log    ; now the log's length
    ne_write_file result_file, log, [v_log_at]
    mov al, [msg + 4]
    mov ah, 4Ch
    ne_call KERNEL, DOS3CALL

; The Pascal frame after PUSH BP: lParam at BP+6, wParam +10, msg +12,
; hwnd +14; RETF 10 removes them.
window_procedure:
    push bp
    mov bp, sp
    push ds
    push si
    push di
    ne_selector 2
    mov ds, ax
    push word [bp + 12]
    push ds
    push word message_format
    push ds
    push word [v_log_at]
    ne_call USER, _WSPRINTF
    add sp, 10
    add [v_log_at], ax
    xor ax, ax
    xor dx, dx
    mov bx, [bp + 12]
    cmp bx, 81h                 ; WM_NCCREATE goes on
    je .handled
    cmp bx, 0Fh
    je .paint
    cmp bx, 113h
    je .timer
    cmp bx, 2
    je .destroy
    jmp .default

.paint:
    push word [bp + 14]
    push ds
    push word paint
    ne_call USER, BEGINPAINT
    mov [v_hdc], ax
    push ax
    push ds
    push word fill_rect
    push word [v_brush]
    ne_call USER, FILLRECT
    push word [v_hdc]
    push word 0
    push word 20
    push ds
    push word text
    push word 2
    ne_call GDI, TEXTOUT
    push word [v_hdc]
    push word 12
    push word 2
    push word 0
    push word 0FF00h            ; green
    ne_call GDI, SETPIXEL
    mov si, v_pixels
    mov di, pixel_places
.pixel:
    push word [v_hdc]
    push word [cs:di]
    push word [cs:di + 2]
    ne_call GDI, GETPIXEL
    mov [si], ax
    mov [si + 2], dx
    add si, 4
    add di, 4
    cmp si, v_pixels + 12
    jb .pixel
    push word [v_hdc]
    push ds
    push word text
    push word 2
    ne_call GDI, GETTEXTEXTENT
    mov [v_extent], ax
    mov [v_extent + 2], dx
    push word [bp + 14]
    push ds
    push word paint
    ne_call USER, ENDPAINT
    push word [v_extent + 2]
    push word [v_extent]
    push word [v_pixels + 10]
    push word [v_pixels + 8]
    push word [v_pixels + 6]
    push word [v_pixels + 4]
    push word [v_pixels + 2]
    push word [v_pixels]
    push ds
    push word paint_format
    push ds
    push word [v_log_at]
    ne_call USER, _WSPRINTF
    add sp, 24
    add [v_log_at], ax
    jmp .zero

.timer:
    push word [bp + 14]
    push word 1
    ne_call USER, KILLTIMER
    push word [bp + 14]
    push word 10h               ; WM_CLOSE
    push word 0
    push word 0
    push word 0
    ne_call USER, POSTMESSAGE
    jmp .zero

.default:                       ; WM_CLOSE's DESTROYWINDOW among them
    push word [bp + 14]
    push word [bp + 12]
    push word [bp + 10]
    push word [bp + 8]
    push word [bp + 6]
    ne_call USER, DEFWINDOWPROC
    jmp .done

.destroy:
    push word 4
    ne_call USER, POSTQUITMESSAGE

.zero:
    xor ax, ax
    xor dx, dx
    jmp .done
.handled:
    mov ax, 1
.done:
    pop di
    pop si
    pop ds
    pop bp
    retf 10

; x, y of the three pixels: inside the fill, its last one, the green one.
pixel_places:
    dw 2, 2, 9, 9, 12, 2
ne_end
