; The larger of two doubles through FCOMI and FCMOVB, and the unordered
; case of a NaN through FUCOMI and FCMOVU.
bits 32
org 0x1000

larger equ 0x2000
unordered equ 0x2008

    fld qword [a]
    fld qword [b]           ; ST0 = b, ST1 = a
    fcomi st0, st1
    fcmovb st0, st1         ; b < a: take a
    fstp qword [larger]
    fstp st0
    fld qword [a]
    fld qword [nan]
    fucomi st0, st1
    fcmovu st0, st1         ; unordered: take a
    fstp qword [unordered]
    fstp st0
    hlt

align 8
a dq 3.5
b dq -1.0
nan dq __QNaN__
