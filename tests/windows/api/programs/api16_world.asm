; The 16-bit program the API fuzzer calls through: the task starts, then
; spins at the jump to itself for good. The harness writes each call's frame
; below the spinning stack, a far return to the spinner above the words,
; and aims CS:IP at the call's stub; the stub's RETF comes back to it.
%include "../../ne_kit/ne_kit.inc"
ne_segment
    ne_call KERNEL, INITTASK
spin:
    jmp spin
ne_end
