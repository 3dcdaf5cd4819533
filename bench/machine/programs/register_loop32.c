/* The CPU benchmark's register loop (ADD, SUB, CMP, DEC, JNZ) as a Win32
   console program in the flat 32-bit space: 1024 rounds of 65536 passes,
   then ExitProcess(0). The loop is written out so that the compiler cannot
   change its instructions. */
#include <windows.h>

void entry(void)
{
    __asm__ volatile("movl $1024, %%edi\n\t"
                     "movl $3, %%ebx\n"
                     "1:\n\t"
                     "movl $65536, %%esi\n"
                     "2:\n\t"
                     "addl %%ebx, %%eax\n\t"
                     "subl %%edx, %%ecx\n\t"
                     "cmpl %%ecx, %%eax\n\t"
                     "decl %%esi\n\t"
                     "jnz 2b\n\t"
                     "decl %%edi\n\t"
                     "jnz 1b"
                     :
                     :
                     : "eax", "ebx", "ecx", "edx", "esi", "edi", "cc");
    ExitProcess(0);
}
