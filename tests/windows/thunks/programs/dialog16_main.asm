; DIALOG16.EXE's code: a modal dialog from its resource 1 with a 16-bit
; dialog procedure, then a message box and a help request, each answered
; by a timer procedure every 50 ms; the answers go to RESULT.BIN as words
; (dialog16.inc), then the program exits with code 0.
%include "../../ne_kit/ne_kit.inc"
%include "dialog16.inc"

ne_segment
    mov [v_instance], di
    ne_call KERNEL, INITTASK

    push word 0
    push word 1
    push word 50
    push cs
    push word timer_procedure
    ne_call USER, SETTIMER

    push word [v_instance]      ; DIALOGBOX(instance, 0:1, no owner, procedure)
    push word 0
    push word 1
    push word 0
    push cs
    push word dialog_procedure
    ne_call USER, DIALOGBOX
    mov [results + 0], ax

    push word 0                 ; MESSAGEBOX(0, text, caption, MB_OKCANCEL)
    push ds
    push word box_text
    push ds
    push word box_caption
    push word 1
    ne_call USER, MESSAGEBOX
    mov [results + 2], ax

    push word 0                 ; WINHELP(0, file, HELP_CONTENTS, 0)
    push ds
    push word help_file
    push word 3
    push word 0
    push word 0
    ne_call USER, WINHELP
    mov [results + 4], ax

    ne_write_file result_file, results, 16
    mov ax, 4C00h
    ne_call KERNEL, DOS3CALL

; The Pascal frame after PUSH BP: lParam low at BP+6, high +8, wParam +10,
; msg +12, hwnd +14; RETF 10 removes them. WM_INITDIALOG keeps item 100's
; handle and its id as the dialog reports them; WM_COMMAND ends the dialog
; with 1000h + the id; everything else is left to DEFDLGPROCA (AX 0).
dialog_procedure:
    push bp
    mov bp, sp
    push ds
    ne_selector 2
    mov ds, ax
    cmp word [bp + 12], 110h
    jne .command
    push word [bp + 14]
    push word 100
    ne_call USER, GETDLGITEM
    mov [results + 6], ax
    push ax
    ne_call USER, GETDLGCTRLID
    mov [results + 8], ax
    mov ax, 1
    jmp .done
.command:
    cmp word [bp + 12], 111h
    jne .unhandled
    mov ax, [bp + 10]
    mov [results + 10], ax
    push word [bp + 14]
    add ax, 1000h
    push ax
    ne_call USER, ENDDIALOG
    mov ax, 1
    jmp .done
.unhandled:
    xor ax, ax
.done:
    xor dx, dx
    pop ds
    pop bp
    retf 10

; The timer procedure (hwnd, msg, id, time): Enter to the focus, where
; the dialog manager takes it for the default button. A box without an
; owner may have no focus: then IDOK goes to the first dialog window.
timer_procedure:
    push bp
    mov bp, sp
    push ds
    ne_selector 2
    mov ds, ax
    ne_call USER, GETFOCUS
    test ax, ax
    jz .box
    push ax
    push word 100h              ; WM_KEYDOWN, VK_RETURN
    push word 0Dh
    push word 0
    push word 1
    ne_call USER, POSTMESSAGE
    jmp .none
.box:
    push ds
    push word dialog_class
    push word 0
    push word 0
    ne_call USER, FINDWINDOW
    test ax, ax
    jz .none
    push ax
    push word 111h              ; WM_COMMAND, IDOK
    push word 1
    push word 0
    push word 0
    ne_call USER, POSTMESSAGE
.none:
    pop ds
    pop bp
    retf 10
ne_end
