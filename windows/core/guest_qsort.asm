; The C runtime's qsort for guest programs, placed in the process's internal
; code page: qsort(base, count, width, compare), caller pops, EAX = 0 on
; return. compare(a, b) is a guest C function returning an int.
;
; The last element is the pivot; elements j = 0 .. count - 2 with
; compare(j, pivot) <= 0 are exchanged forward to i + 1, then the pivot to
; i + 1. The smaller part is sorted by a recursive call and the larger by
; looping, so sorted input costs log2(count) levels of stack, not count.
; Only relative jumps and calls: the code runs at any address.

bits 32

%define base    [ebp + 8]
%define count   [ebp + 12]
%define width   [ebp + 16]
%define compare [ebp + 20]
%define left    [ebp - 16]  ; base of the part still to sort
%define length  [ebp - 20]  ; its element count

qsort:
        push    ebp
        mov     ebp, esp
        push    ebx
        push    esi
        push    edi
        sub     esp, 8
        mov     eax, base
        mov     left, eax
        mov     eax, count
        mov     length, eax

.part:
        cmp     dword length, 1
        jbe     .done
        ; EBX = the pivot, the last element.
        mov     ebx, length
        sub     ebx, 1
        imul    ebx, width
        add     ebx, left
        mov     esi, -1             ; i
        xor     edi, edi            ; j
.scan:
        mov     eax, length
        sub     eax, 1
        cmp     edi, eax
        jae     .placed
        mov     eax, edi
        imul    eax, width
        add     eax, left
        push    ebx
        push    eax
        call    compare
        add     esp, 8
        test    eax, eax
        jg      .next
        add     esi, 1
        mov     eax, esi
        imul    eax, width
        add     eax, left
        mov     edx, edi
        imul    edx, width
        add     edx, left
        call    exchange
.next:
        add     edi, 1
        jmp     .scan

.placed:
        add     esi, 1
        mov     eax, esi
        imul    eax, width
        add     eax, left
        mov     edx, ebx
        call    exchange
        ; ESI elements lie before the pivot, length - ESI - 1 after it.
        mov     eax, length
        sub     eax, esi
        sub     eax, 1              ; the count after the pivot
        mov     edx, esi
        imul    edx, width
        add     edx, left
        add     edx, width          ; the first element after the pivot
        cmp     esi, eax
        jae     .right_smaller
        ; Left part smaller: sort it, then go on with the right one.
        push    dword compare
        push    dword width
        push    esi
        push    dword left
        mov     left, edx
        mov     length, eax
        call    qsort
        add     esp, 16
        jmp     .part
.right_smaller:
        push    dword compare
        push    dword width
        push    eax
        push    edx
        mov     length, esi
        call    qsort
        add     esp, 16
        jmp     .part

.done:
        xor     eax, eax
        add     esp, 8
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        ret

; Exchanges the width bytes at EAX and EDX, four at a time while at least
; four remain, then byte by byte. Keeps every register but ECX.
exchange:
        push    ebx
        push    esi
        push    edi
        mov     ecx, width
.words:
        cmp     ecx, 4
        jb      .bytes
        mov     esi, [eax]
        mov     edi, [edx]
        mov     [eax], edi
        mov     [edx], esi
        add     eax, 4
        add     edx, 4
        sub     ecx, 4
        jmp     .words
.bytes:
        test    ecx, ecx
        jz      .exchanged
        mov     bl, [eax]
        mov     bh, [edx]
        mov     [eax], bh
        mov     [edx], bl
        add     eax, 1
        add     edx, 1
        sub     ecx, 1
        jmp     .bytes
.exchanged:
        pop     edi
        pop     esi
        pop     ebx
        ret
