/* The video library's two hot routines at their places in its one build,
   and the globals and constants the second one reads, for the code-patch
   rows. Only the routines' first 16 bytes are the library's: the hook
   replaces the rest. .text starts at RVA 1000h, so .org n puts a byte at
   RVA n + 1000h; the DLL is linked at 10000000h. */

    .text
    .globl _convert_rows
    .globl _read_coefficients

    .org 0x1AC10
/* RVA 1BC10h. The two loads are relocated, so the signature holds only at
   the library's base. */
_convert_rows:
    pushl %ebx
    pushl %ebp
    pushl %esi
    pushl %edi
    movl first_destination, %edi
    movl first_luma, %edx
    int3

    .org 0x28640
/* RVA 29640h: sub esp,134h; mov eax,[esp+13Ch]; push ebx; push ebp;
   then the first byte of a mov. */
_read_coefficients:
    .byte 0x81, 0xEC, 0x34, 0x01, 0x00, 0x00, 0x8B, 0x84, 0x24, 0x3C, 0x01, 0x00, 0x00, 0x53, 0x55, 0x8B
    int3

/* 1003E488h: luma offsets, luma factors and clamp biases. */
    .org 0x3D488
    .fill 24, 1, 0

/* 100457F8h: both rows' destinations and lumas, then the U and V planes. */
    .org 0x447F8
first_destination:
    .long 0, 0
first_luma:
    .long 0, 0
    .long 0, 0

/* 10046C50h: the tables TB, TGV, TGU and TR, and the 4 bytes the last
   entry's 8-byte read reaches. */
    .org 0x45C50
    .fill 0x1004, 1, 0
