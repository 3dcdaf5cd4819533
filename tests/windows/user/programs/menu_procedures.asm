; Guest procedures for the menu loop tests, loaded at 620000h. Log rows are
; {first, second, third, fourth} dwords:
; - menu_owner (620000h; stdcall, 4 arguments) logs {hwnd, msg, wParam,
;   lParam} when msg is in the `watched` list (ended by FFFFFFFFh), then
;   goes on into DefWindowProcA through the stub at `default_procedure`;
; - message_filter (620080h; stdcall, 3 arguments), a WH_MSGFILTER hook,
;   logs {FFFFFFFFh, code, wParam, the MSG's message} and answers `answer`.

bits 32
org 0x00620000

log_rows equ 128

menu_owner:                 ; 620000h
    mov eax, [esp + 8]
    mov ecx, watched
.next:
    mov edx, [ecx]
    cmp edx, 0xFFFFFFFF
    je .pass
    cmp edx, eax
    je .log
    add ecx, 4
    jmp .next
.log:
    mov ecx, [log_count]
    cmp ecx, log_rows
    jae .pass
    inc dword [log_count]
    shl ecx, 4
    add ecx, log
    mov edx, [esp + 4]
    mov [ecx], edx
    mov [ecx + 4], eax
    mov edx, [esp + 12]
    mov [ecx + 8], edx
    mov edx, [esp + 16]
    mov [ecx + 12], edx
.pass:
    jmp [default_procedure]

    times 0x80 - ($ - $$) db 0xCC
message_filter:             ; 620080h
    mov ecx, [log_count]
    cmp ecx, log_rows
    jae .answer
    inc dword [log_count]
    shl ecx, 4
    add ecx, log
    mov dword [ecx], 0xFFFFFFFF
    mov edx, [esp + 4]
    mov [ecx + 4], edx
    mov edx, [esp + 8]
    mov [ecx + 8], edx
    mov edx, [esp + 12]
    mov edx, [edx + 4]
    mov [ecx + 12], edx
.answer:
    mov eax, [answer]
    ret 12

    times 0x400 - ($ - $$) db 0
log_count:          dd 0    ; 620400h
default_procedure:  dd 0    ; 620404h: the DefWindowProcA stub
answer:             dd 0    ; 620408h
    times 0x410 - ($ - $$) db 0
watched:    times 32 dd 0xFFFFFFFF  ; 620410h
    times 0x800 - ($ - $$) db 0
log:        times log_rows * 4 dd 0 ; 620800h: 16-byte rows
