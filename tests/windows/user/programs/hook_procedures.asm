; Hook procedures for the hook tests, loaded at 610000h. Each is stdcall
; with (code, wParam, lParam), appends one log row {id, code, wParam,
; lParam} and answers the dword at `answer`:
; - hook_f (610000h), id 1;
; - hook_g (610010h), id 2;
; - one_shot (610020h), id 3: first unhooks the hook at `own_hook` through
;   the UnhookWindowsHookEx stub at `unhook_stub`, as a WH_CBT hook that
;   is wanted for one window only does.

bits 32
org 0x00610000

log_rows equ 32

hook_f:                     ; 610000h
    mov edx, 1
    jmp entry
    align 16, db 0xCC
hook_g:                     ; 610010h
    mov edx, 2
    jmp entry
    align 16, db 0xCC
one_shot:                   ; 610020h
    push dword [own_hook]
    call [unhook_stub]
    mov edx, 3
entry:
    mov ecx, [log_count]
    cmp ecx, log_rows
    jae .logged
    inc dword [log_count]
    shl ecx, 4
    add ecx, log
    mov [ecx], edx
    mov eax, [esp + 4]
    mov [ecx + 4], eax
    mov eax, [esp + 8]
    mov [ecx + 8], eax
    mov eax, [esp + 12]
    mov [ecx + 12], eax
.logged:
    mov eax, [answer]
    ret 12

    times 0x400 - ($ - $$) db 0
unhook_stub:    dd 0        ; 610400h
own_hook:       dd 0        ; 610404h
answer:         dd 0        ; 610408h
log_count:      dd 0        ; 61040Ch
    times 0x500 - ($ - $$) db 0
log:            times log_rows * 4 dd 0  ; 610500h: 16-byte rows
