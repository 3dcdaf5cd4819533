; The compare routine of the guest qsort test: compare(a, b) is the
; difference of the elements' first bytes, unsigned, and every call counts
; in the dword at the end. ECX and EDX are left changed, as C allows.

bits 32

compare:
        mov     ecx, [esp + 4]
        mov     edx, [esp + 8]
        movzx   eax, byte [ecx]
        movzx   edx, byte [edx]
        sub     eax, edx
        call    .here
.here:
        pop     ecx
        add     dword [ecx + calls - .here], 1
        ret

calls:  dd      0
