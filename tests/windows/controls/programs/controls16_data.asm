; CONTROLS16.EXE's automatic data segment (controls16.inc has the offsets).
%include "../../ne_kit/ne_kit.inc"
%include "controls16.inc"
ne_segment
    times results - ($ - $$) db 0
    times scroll_info - ($ - $$) db 0
    dd 28, 17h                  ; cbSize, SIF_ALL
    times class_name - ($ - $$) db 0
    db "PARENT16", 0
    times button_class - ($ - $$) db 0
    db "Button", 0
    times edit_class - ($ - $$) db 0
    db "Edit", 0
    times bar_class - ($ - $$) db 0
    db "ScrollBar", 0
    times edit_text - ($ - $$) db 0
    db "abcdef", 0
    times result_file - ($ - $$) db 0
    db "RESULT.BIN", 0
    times 200h - ($ - $$) db 0
ne_end
