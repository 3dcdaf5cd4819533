; HELLO16.EXE's code: the task start's values (the PSP tail, the DOS
; environment, its library's entry registers), KERNEL's version, memory,
; profile and resource rows, DOS3CALL's date and a failing read, all put in
; one line by _WSPRINTF and written to RESULT.TXT through DOS3CALL before
; the program exits with 4Ch.
%include "../ne_kit.inc"
%include "hello16.inc"
ne_segment
    mov [v_instance], di
    ne_call KERNEL, INITTASK
    mov cl, [es:80h]            ; the tail, NUL-terminated
    xor ch, ch
    mov si, 81h
    mov di, tail_copy
.copy:
    jcxz .copied
    mov al, [es:si]
    mov [di], al
    inc si
    inc di
    dec cx
    jmp .copy
.copied:
    mov byte [di], 0

    ne_call KERNEL, GETDOSENVIRONMENT
    mov [v_environment], dx
    ne_call KERNEL, GETVERSION
    mov [v_version], ax
    push word 0
    push word 0
    push word 100
    ne_call KERNEL, GLOBALALLOC
    neg ax                      ; 1 for a handle
    sbb ax, ax
    neg ax
    mov [v_memory], ax

    push ds
    push word section_name
    push ds
    push word key_name
    push ds
    push word key_value
    push ds
    push word ini_file
    ne_call KERNEL, WRITEPRIVATEPROFILESTRING
    push ds
    push word section_name
    push ds
    push word key_name
    push ds
    push word fallback
    push ds
    push word profile_copy
    push word 32
    push ds
    push word ini_file
    ne_call KERNEL, GETPRIVATEPROFILESTRING

    push word [v_instance]      ; resource 1 of type 10 (RCDATA)
    push word 0
    push word 1
    push word 0
    push word 10
    ne_call KERNEL, FINDRESOURCE
    push word [v_instance]
    push ax
    ne_call KERNEL, LOADRESOURCE
    push ax
    ne_call KERNEL, LOCKRESOURCE
    mov [v_resource], ax
    mov [v_resource + 2], dx
    ne_call HELLO16L, LIBINFO
    mov [v_library], dx

    mov ah, 2Ah
    ne_call KERNEL, DOS3CALL
    mov [v_year], cx
    mov ah, 3Fh
    mov bx, 7777h
    mov cx, 4
    mov dx, profile_copy + 40
    ne_call KERNEL, DOS3CALL
    sbb cx, cx
    neg cx
    mov [v_bad], ax
    mov [v_carry], cx

    ; The arguments last to first, a far pointer selector first.
    push word [v_carry]
    push word [v_bad]
    push word [v_year]
    mov es, [v_library]
    push word [es:6]
    push word [es:4]
    push word [es:2]
    push word [es:0]
    push word [v_resource + 2]
    push word [v_resource]
    push ds
    push word profile_copy
    push word [v_memory]
    push word [v_version]
    push word [v_environment]
    push word 0
    push ds
    push word tail_copy
    push ds
    push word line_format
    push ds
    push word output
    ne_call USER, _WSPRINTF
    add sp, 42
    mov [v_length], ax

    ne_write_file result_file, output, [v_length]
    mov ax, 4C00h
    ne_call KERNEL, DOS3CALL
ne_end
