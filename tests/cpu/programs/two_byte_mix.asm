; Bit operations, extensions, conditions and MMX in 32-bit code, with the
; 16-bit operand lines behind 66h; it ends in HLT with its results in the
; registers and at 2000h.
bits 32
org 0x1000
    mov eax, 0x12345678
    mov ebx, 0x9ABCDEF0
    mov ecx, 5
    shld eax, ebx, 4
    shrd ebx, eax, cl
    bt eax, ecx
    setc dl
    bts ebx, 31
    setnz dh
    bsf esi, eax
    bsr edi, ebx
    bswap eax
    movzx ecx, dl
    movsx edx, bh
    cmovc esi, edi
    shld ax, bx, 3
    bsr si, bx
    movzx cx, al
    btc di, 7
    setg bl
    movd mm0, eax
    movd mm1, ebx
    punpcklbw mm0, mm1
    pmaddwd mm0, mm1
    paddsw mm1, mm0
    packuswb mm1, mm0
    psllq mm1, 3
    pxor mm2, mm2
    pcmpeqb mm2, mm1
    psraw mm0, 2
    movq [0x2000], mm1
    movq [0x2008], mm2
    movd [0x2010], mm0
    emms
    hlt
