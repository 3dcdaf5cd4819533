/* A game whose routine at RVA DAC0h answers a global: MOV EAX,[4D51ECh];
   RET; ten NOPs. .text starts at RVA 1000h, and this file's code comes
   first in it. */

    .text
    .org 0xCAC0
    .globl _fixed_value
_fixed_value:
    movl 0x4D51EC, %eax
    ret
    .fill 10, 1, 0x90
