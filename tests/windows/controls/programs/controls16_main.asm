; CONTROLS16.EXE's code: a shown parent of its own class holding a check
; box, a read-only edit and a scroll bar, which it drives with the Win16
; control messages (WM_USER-based) through SENDMESSAGE and with USER's
; scroll-bar calls; the answers and the SCROLLINFO after them go to
; RESULT.BIN as words (controls16.inc), then the program exits with code 0.
%include "../../ne_kit/ne_kit.inc"
%include "controls16.inc"

; CREATEWINDOW of the class named at DS:%1, with the text at DS:%2, style
; high word %3 and low word %4, 100 x 20 at 0, 0, parent %5, identifier
; %6; the handle to %7.
%macro make_window 7
    push ds
    push word %1
    push ds
    push word %2
    push word %3
    push word %4
    push word 0
    push word 0
    push word 100
    push word 20
    push word %5
    push word %6
    push word [v_instance]
    push word 0
    push word 0
    ne_call USER, CREATEWINDOW
    mov [%7], ax
%endmacro

; SENDMESSAGE(%1, %2, %3, lParam %4:%5); DX:AX.
%macro send 5
    push word %1
    push word %2
    push word %3
    push word %4
    push word %5
    ne_call USER, SENDMESSAGE
%endmacro

ne_segment
    mov [v_instance], di
    ne_call KERNEL, INITTASK

    mov word [wndclass + 2], parent_procedure
    mov [wndclass + 4], cs
    mov ax, [v_instance]
    mov [wndclass + 10], ax
    mov word [wndclass + 22], class_name
    mov [wndclass + 24], ds
    push ds
    push word wndclass
    ne_call USER, REGISTERCLASS
    make_window class_name, empty_text, 9000h, 0, 0, 0, v_parent     ; WS_POPUP | WS_VISIBLE
    make_window button_class, empty_text, 5000h, 3, [v_parent], 1, v_button   ; BS_AUTOCHECKBOX
    make_window edit_class, edit_text, 5000h, 800h, [v_parent], 2, v_edit   ; ES_READONLY
    make_window bar_class, empty_text, 4000h, 0, [v_parent], 3, v_bar

    ; WM_USER + 1 is BM_SETCHECK, WM_USER + 0 BM_GETCHECK.
    send [v_button], 401h, 1, 0, 0
    send [v_button], 400h, 0, 0, 0
    mov [results + 0], ax
    ; EM_SETSEL (WM_USER + 1) takes start and end in lParam; it repaints
    ; the edit, which asks its parent for the edit colour. EM_GETSEL
    ; (WM_USER + 0) answers end:start in DX:AX.
    mov word [v_color_type], 0FFFFh
    send [v_edit], 401h, 0, 4, 2
    mov ax, [v_color_type]
    mov [results + 2], ax
    send [v_edit], 400h, 0, 0, 0
    mov [results + 4], ax
    mov [results + 6], dx

    push word [v_bar]           ; SB_CTL 5 ... 300, not redrawn
    push word 2
    push word 5
    push word 300
    push word 0
    ne_call USER, SETSCROLLRANGE
    mov [results + 8], ax
    push word [v_bar]
    push word 2
    push word 150
    push word 1
    ne_call USER, SETSCROLLPOS
    mov [results + 10], ax
    push word [v_bar]
    push word 2
    ne_call USER, GETSCROLLPOS
    mov [results + 12], ax
    push word [v_bar]
    push word 2
    push ds
    push word results + 16
    push ds
    push word results + 18
    ne_call USER, GETSCROLLRANGE
    mov [results + 14], ax
    ; SBM_GETSCROLLINFO with a far pointer; SBM_GETPOS straight through.
    send [v_bar], 0EAh, 0, ds, scroll_info
    mov [results + 20], ax
    send [v_bar], 0E1h, 0, 0, 0
    mov [results + 22], ax
    push word [v_bar]
    push word 2
    push word 1
    ne_call USER, SHOWSCROLLBAR
    push word [v_bar]
    push word 0FFF0h            ; GWL_STYLE
    ne_call USER, GETWINDOWLONG
    mov [results + 24], dx

    ne_write_file result_file, results, 96
    mov ax, 4C00h
    ne_call KERNEL, DOS3CALL

; The Pascal frame after PUSH BP: lParam low at BP+6, high +8, wParam +10,
; msg +12, hwnd +14; RETF 10 removes them. WM_CTLCOLOR's type is kept,
; everything goes to DEFWINDOWPROC.
parent_procedure:
    push bp
    mov bp, sp
    push ds
    ne_selector 2
    mov ds, ax
    cmp word [bp + 12], 19h
    jne .default
    mov ax, [bp + 8]
    mov [v_color_type], ax
.default:
    push word [bp + 14]
    push word [bp + 12]
    push word [bp + 10]
    push word [bp + 8]
    push word [bp + 6]
    ne_call USER, DEFWINDOWPROC
    pop ds
    pop bp
    retf 10
ne_end
