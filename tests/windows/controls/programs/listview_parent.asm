; The parent procedure of the list view tests, loaded at 610000h (stdcall,
; 4 arguments). It logs every message as a 48-byte row {msg, wParam, then
; for WM_NOTIFY the ten dwords from lParam + 8: code, iItem, iSubItem,
; uNewState, uOldState, uChanged, ptAction, lParam, uKeyFlags}. WM_NOTIFY
; is answered from the table of rows {code, answer, msg, wParam}, ended by
; code 0: a row with a msg first sends it once to hwndFrom (lParam 0)
; through SendMessageA and clears it. Other messages go to DefWindowProcA.

bits 32
org 0x00610000

log_rows equ 128
wm_notify equ 0x4E

parent_procedure:           ; 610000h
    push ebx
    push esi
    mov ebx, [log_count]
    cmp ebx, log_rows
    jae .logged
    inc dword [log_count]
    imul ebx, ebx, 48
    add ebx, log
    mov eax, [esp + 16]
    mov [ebx], eax
    mov eax, [esp + 20]
    mov [ebx + 4], eax
    cmp dword [esp + 16], wm_notify
    jne .logged
    mov esi, [esp + 24]
    mov ecx, 2
.copy:
    mov eax, [esi + ecx * 4]
    mov [ebx + ecx * 4], eax
    inc ecx
    cmp ecx, 12
    jb .copy
.logged:
    cmp dword [esp + 16], wm_notify
    jne .forward
    mov ecx, [esp + 24]
    mov ecx, [ecx + 8]
    mov esi, answers
.next:
    mov eax, [esi]
    test eax, eax
    jz .unanswered
    cmp eax, ecx
    je .found
    add esi, 16
    jmp .next
.found:
    push dword [esi + 4]
    mov eax, [esi + 8]
    test eax, eax
    jz .answer
    mov dword [esi + 8], 0
    mov ecx, [esp + 28]
    push 0
    push dword [esi + 12]
    push eax
    push dword [ecx]
    call [send_message]
.answer:
    pop eax
    jmp .done
.unanswered:
    xor eax, eax
.done:
    pop esi
    pop ebx
    ret 16
.forward:
    pop esi
    pop ebx
    jmp [def_window_proc]

    times 0x400 - ($ - $$) db 0
send_message:    dd 0       ; 610400h: the SendMessageA stub
def_window_proc: dd 0       ; 610404h: the DefWindowProcA stub
log_count:       dd 0       ; 610408h
    times 0x420 - ($ - $$) db 0
answers:         times 32 dd 0              ; 610420h: 8 rows
    times 0x800 - ($ - $$) db 0
log:             times log_rows * 12 dd 0   ; 610800h: 48-byte rows
