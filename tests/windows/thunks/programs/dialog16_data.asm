; DIALOG16.EXE's automatic data segment (dialog16.inc has the offsets).
%include "../../ne_kit/ne_kit.inc"
%include "dialog16.inc"
ne_segment
    times results - ($ - $$) db 0
    times result_file - ($ - $$) db 0
    db "RESULT.BIN", 0
    times 200h - ($ - $$) db 0
ne_end
