; Eight constants on the stack, then FNSAVE's 108-byte image.
bits 32
org 0x1000

image equ 0x2000

    fninit
    fld1
    fldl2t
    fldl2e
    fldpi
    fldlg2
    fldln2
    fldz
    fld1
    fnsave [image]
    hlt
