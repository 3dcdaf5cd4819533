; HELLO16.EXE's automatic data segment (hello16.inc has the offsets).
%include "../ne_kit.inc"
%include "hello16.inc"
ne_segment
    times line_format - ($ - $$) db 0
    db "tail=[%s] env=%s ver=%04X mem=%d ini=%s res=%s lib=%X,%X,%X,%X year=%d bad=%d,%d", 13, 10, 0
    times section_name - ($ - $$) db 0
    db "hello", 0
    times key_name - ($ - $$) db 0
    db "word", 0
    times key_value - ($ - $$) db 0
    db "world", 0
    times ini_file - ($ - $$) db 0
    db "C:\GAME\HELLO.INI", 0
    times fallback - ($ - $$) db 0
    db "none", 0
    times result_file - ($ - $$) db 0
    db "RESULT.TXT", 0
    times output + 100h - ($ - $$) db 0
ne_end
