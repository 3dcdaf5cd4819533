; The 16-bit program's automatic data: nothing of its own.
%include "../../ne_kit/ne_kit.inc"
ne_segment
    times 16 db 0
ne_end
