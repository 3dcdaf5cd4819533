; POSTLOOP.EXE: 100,000 rounds of POSTMESSAGE(WM_MOUSEMOVE) to its own
; window, GETMESSAGE and DISPATCHMESSAGE to the returning procedure, then
; the exit; the benchmark times the run.
%include "../ne_kit.inc"
%include "message_loop.inc"
%macro post_get_dispatch 0
    push word [v_hwnd]
    push word 200h
    push word 0
    push word 0
    push word 0
    ne_call USER, POSTMESSAGE
    push ds
    push word msg
    push word 0
    push word 0
    push word 0
    ne_call USER, GETMESSAGE
    push ds
    push word msg
    ne_call USER, DISPATCHMESSAGE
%endmacro
ne_segment
    message_window
    hundred_thousand post_get_dispatch
    message_exit
ne_end
