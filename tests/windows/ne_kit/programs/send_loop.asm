; SENDLOOP.EXE: 100,000 SENDMESSAGEs of WM_MOUSEMOVE to its own window's
; returning procedure, then the exit; the benchmark times the run.
%include "../ne_kit.inc"
%include "message_loop.inc"
%macro send_mouse_move 0
    push word [v_hwnd]
    push word 200h
    push word 0
    push word 0
    push word 0
    ne_call USER, SENDMESSAGE
%endmacro
ne_segment
    message_window
    hundred_thousand send_mouse_move
    message_exit
ne_end
