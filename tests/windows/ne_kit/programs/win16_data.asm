; WIN16.EXE's automatic data segment (win16.inc has the offsets).
%include "../ne_kit.inc"
%include "win16.inc"
ne_segment
    times fill_rect - ($ - $$) db 0
    dw 0, 0, 10, 10
    times class_name - ($ - $$) db 0
    db "WIN16CLASS", 0
    times title - ($ - $$) db 0
    db "Win16", 0
    times text - ($ - $$) db 0
    db "Hi", 0
    times result_file - ($ - $$) db 0
    db "RESULT.TXT", 0
    times message_format - ($ - $$) db 0
    db "%X ", 0
    times paint_format - ($ - $$) db 0
    db "[%lX %lX %lX %lX] ", 0
    times quit_format - ($ - $$) db 0
    db "quit=%d", 13, 10, 0
    times rect_format - ($ - $$) db 0
    db "rect=%d,%d,%d,%d top=%d ", 0
    times log + 400h - ($ - $$) db 0
ne_end
