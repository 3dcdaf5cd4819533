; Guest procedures for the property-sheet tests, loaded at 620000h.
; - page_procedure (620000h; stdcall hwnd, msg, wParam, lParam): logs
;   WM_INITDIALOG (kind 3: hwnd, msg, wParam, lParam) and answers 1; logs
;   WM_NOTIFY (kind 0: hwnd, code, hwndFrom, idFrom, PSHNOTIFY lParam),
;   answers the notification through SetWindowLongA(hwnd, DWL_MSGRESULT, a)
;   from the table of rows {hwnd or 0 for any, code, a}, ended by hwnd
;   FFFFFFFFh (no row: 0), and returns 1; every other message returns 0.
; - page_callback (620100h; stdcall hwnd, msg, ppsp): logs (kind 1: hwnd,
;   msg, ppsp, the copy's lParam), sets the copy's lParam to 0C0FFEEh and
;   answers the lParam it found.

bits 32
org 0x00620000

log_rows equ 64

page_procedure:             ; 620000h
    push ebx
    push esi
    mov eax, [esp + 16]
    cmp eax, 0x110
    je .initdialog
    cmp eax, 0x4E
    je .notify
    xor eax, eax
    jmp .out
.initdialog:
    call row
    mov eax, [esp + 12]
    mov [ebx], eax
    mov eax, [esp + 16]
    mov [ebx + 4], eax
    mov eax, [esp + 20]
    mov [ebx + 8], eax
    mov eax, [esp + 24]
    mov [ebx + 12], eax
    mov dword [ebx + 20], 3
    mov eax, 1
    jmp .out
.notify:
    call row
    mov esi, [esp + 24]
    mov eax, [esp + 12]
    mov [ebx], eax
    mov eax, [esi + 8]
    mov [ebx + 4], eax
    mov eax, [esi]
    mov [ebx + 8], eax
    mov eax, [esi + 4]
    mov [ebx + 12], eax
    mov eax, [esi + 12]
    mov [ebx + 16], eax
    mov dword [ebx + 20], 0
    mov ecx, [esi + 8]
    mov esi, answers
.next:
    mov eax, [esi]
    cmp eax, 0xFFFFFFFF
    je .none
    test eax, eax
    jz .any
    cmp eax, [esp + 12]
    jne .skip
.any:
    cmp ecx, [esi + 4]
    je .found
.skip:
    add esi, 12
    jmp .next
.none:
    xor eax, eax
    jmp .answer
.found:
    mov eax, [esi + 8]
.answer:
    push eax
    push 0
    push dword [esp + 20]
    call [set_window_long]
    mov eax, 1
.out:
    pop esi
    pop ebx
    ret 16

; EBX = the next log row (a scratch row once the log is full).
row:
    mov ebx, [log_count]
    cmp ebx, log_rows
    jae .full
    inc dword [log_count]
    shl ebx, 5
    add ebx, log
    ret
.full:
    mov ebx, scratch
    ret

    times 0x100 - ($ - $$) db 0xCC
page_callback:              ; 620100h
    push ebx
    call row
    mov eax, [esp + 8]
    mov [ebx], eax
    mov eax, [esp + 12]
    mov [ebx + 4], eax
    mov ecx, [esp + 16]
    mov [ebx + 8], ecx
    mov eax, [ecx + 28]
    mov [ebx + 12], eax
    mov dword [ebx + 20], 1
    mov dword [ecx + 28], 0xC0FFEE
    pop ebx
    ret 12

    times 0x400 - ($ - $$) db 0
set_window_long: dd 0       ; 620400h: the SetWindowLongA stub
log_count:      dd 0        ; 620404h
    times 0x410 - ($ - $$) db 0
answers:        times 48 dd 0xFFFFFFFF   ; 620410h: 16 rows
scratch:        times 8 dd 0
    times 0x600 - ($ - $$) db 0
log:            times log_rows * 8 dd 0  ; 620600h: 32-byte rows
