; WING16.EXE's automatic data segment (wing16.inc has the offsets).
%include "../ne_kit.inc"
%include "wing16.inc"
ne_segment
    times colours - ($ - $$) db 0
    db 0FFh, 0, 0, 0            ; 5: blue
    db 0, 0FFh, 0, 0            ; 7: green
    times result_file - ($ - $$) db 0
    db "RESULT.TXT", 0
    times line_format - ($ - $$) db 0
    db "pixels=%lX,%lX same=%d", 13, 10, 0
    times output + 100h - ($ - $$) db 0
ne_end
