; DIALOG16.EXE's automatic data segment (dialog16.inc has the offsets).
%include "../../ne_kit/ne_kit.inc"
%include "dialog16.inc"
ne_segment
    times results - ($ - $$) db 0
    times box_text - ($ - $$) db 0
    db "Go on?", 0
    times box_caption - ($ - $$) db 0
    db "DIALOG16", 0
    times help_file - ($ - $$) db 0
    db "GAME.HLP", 0
    times result_file - ($ - $$) db 0
    db "RESULT.BIN", 0
    times dialog_class - ($ - $$) db 0
    db "#32770", 0
    times 200h - ($ - $$) db 0
ne_end
