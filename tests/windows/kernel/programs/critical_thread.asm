; Main enters a critical section, starts a thread, sleeps 20 ms, leaves and
; waits for the thread; the thread enters, increments the counter, leaves
; and returns 5. The test fills the stub table and reads the data block.

bits 32
org 0x00500000

start:
    push cs_block
    call [initialize_section]
    push cs_block
    call [enter_section]
    push 0                      ; no thread id
    push 0                      ; creation flags
    push 0                      ; parameter
    push worker
    push 0                      ; default stack
    push 0                      ; attributes
    call [create_thread]
    mov [thread], eax
    push 20
    call [sleep]
    push cs_block
    call [leave_section]
    push -1
    push dword [thread]
    call [wait_single]
    push exit_code
    push dword [thread]
    call [get_exit_code]
    mov dword [done], 1
.spin:
    jmp .spin

; stdcall, one argument
worker:
    push cs_block
    call [enter_section]
    mov eax, [counter]
    lea eax, [eax + 1]
    mov [counter], eax
    push cs_block
    call [leave_section]
    mov eax, 5
    ret 4

align 4
stubs:
initialize_section: dd 0
enter_section:      dd 0
leave_section:      dd 0
create_thread:      dd 0
sleep:              dd 0
wait_single:        dd 0
get_exit_code:      dd 0
data:
cs_block:  times 24 db 0
counter:   dd 0
thread:    dd 0
exit_code: dd 0
done:      dd 0
