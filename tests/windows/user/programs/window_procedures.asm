; Guest procedures for the window manager's tests, loaded at 600000h. Each
; appends one log row {first four arguments, the thread id from the TIB,
; kind} and returns:
; - window_procedure (600000h; stdcall, 4 arguments, kind 0) answers from the table
;   of rows {msg, result, target, argument}, ended by msg FFFFFFFFh: a
;   target of 0 answers `result`; FFFFFFFFh first stores `result` at
;   lParam + argument; any other target first sends it message `argument`
;   through SendMessageA and answers what that returned. No row: 0.
; - callback_procedure (600004h; stdcall, 4 arguments, kind 1): SendAsyncProc,
;   TIMERPROC or a second window procedure; answers 0CA11h.
; - hook_procedure (60000Bh; stdcall, 3 arguments, kind 2): answers 0.

bits 32
org 0x00600000

log_rows equ 64

window_procedure:           ; 600000h
    xor edx, edx
    jmp entry
callback_procedure:         ; 600004h
    mov edx, 1
    jmp entry
hook_procedure:             ; 60000Bh
    mov edx, 2
entry:
    push ebx
    push esi
    mov ebx, [log_count]
    cmp ebx, log_rows
    jae .logged
    inc dword [log_count]
    shl ebx, 5
    add ebx, log
    mov eax, [esp + 12]
    mov [ebx], eax
    mov eax, [esp + 16]
    mov [ebx + 4], eax
    mov eax, [esp + 20]
    mov [ebx + 8], eax
    mov eax, [esp + 24]
    mov [ebx + 12], eax
    mov eax, [fs:0x24]
    mov [ebx + 16], eax
    mov [ebx + 20], edx
.logged:
    cmp edx, 1
    je .callback
    cmp edx, 2
    je .hook
    mov esi, answers
.next:
    mov eax, [esi]
    cmp eax, 0xFFFFFFFF
    je .unanswered
    cmp eax, [esp + 16]
    je .found
    add esi, 16
    jmp .next
.found:
    mov eax, [esi + 4]
    mov ecx, [esi + 8]
    test ecx, ecx
    jz .done
    cmp ecx, 0xFFFFFFFF
    je .store
    push 0
    push 0
    push dword [esi + 12]
    push ecx
    call [send_message]
    jmp .done
.store:
    mov ecx, [esp + 24]
    add ecx, [esi + 12]
    mov [ecx], eax
    jmp .done
.unanswered:
    xor eax, eax
.done:
    pop esi
    pop ebx
    ret 16
.callback:
    mov eax, 0xCA11
    pop esi
    pop ebx
    ret 16
.hook:
    xor eax, eax
    pop esi
    pop ebx
    ret 12

    times 0x400 - ($ - $$) db 0
send_message:   dd 0        ; 600400h: the SendMessageA stub
log_count:      dd 0        ; 600404h
    times 0x410 - ($ - $$) db 0
answers:        times 64 dd 0xFFFFFFFF   ; 600410h: 16 rows
    times 0x600 - ($ - $$) db 0
log:            times log_rows * 8 dd 0  ; 600600h: 32-byte rows
