/* A game that fills a heap with the smallest blocks and frees them all.
   The arguments are the way, "global" for GlobalAlloc(GMEM_FIXED, 1) on
   the process heap or "heap" for HeapAlloc of one byte from a heap of its
   own, and the count in decimal. It keeps every address, stops at the
   first NULL or at the count, checks that each address is a multiple of 8
   and that the first block's size is 8, frees every block and makes one
   more. Writes C:\HEAPFLOOD.TXT. */

#include "tests/windows/guest_report.h"

__declspec(dllimport) void* __stdcall GlobalAlloc(unsigned flags, dword_t bytes);
__declspec(dllimport) void* __stdcall GlobalFree(void* memory);
__declspec(dllimport) void* __stdcall HeapCreate(dword_t options, dword_t initial, dword_t maximum);
__declspec(dllimport) void* __stdcall HeapAlloc(void* heap, dword_t flags, dword_t bytes);
__declspec(dllimport) int __stdcall HeapFree(void* heap, dword_t flags, void* memory);
__declspec(dllimport) dword_t __stdcall HeapSize(void* heap, dword_t flags, const void* memory);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

enum { block_count = 4000000 };

static void* blocks[block_count];

void entry(void)
{
    int global = 0;
    dword_t count = 0;
    for (const char* p = GetCommandLineA(); *p; ++p) {
        if (p[0] == ' ' && p[1] == 'g')
            global = 1;
        if (*p >= '0' && *p <= '9')
            count = count * 10 + (dword_t)(*p - '0');
    }
    if (count > block_count)
        count = block_count;
    void* heap = global ? 0 : HeapCreate(0, 0x1000000, 0);
    dword_t made = 0, unaligned = 0;
    while (made < count) {
        void* block = global ? GlobalAlloc(0, 1) : HeapAlloc(heap, 0, 1);
        if (!block)
            break;
        unaligned += ((dword_t)block & 7) != 0;
        blocks[made++] = block;
    }
    put_field("made", made);
    put_field("unaligned", unaligned);
    if (!global && made)
        put_field("size", HeapSize(heap, 0, blocks[0]));
    dword_t refused = 0;
    for (dword_t k = 0; k < made; ++k)
        refused += global ? GlobalFree(blocks[k]) != 0 : !HeapFree(heap, 0, blocks[k]);
    put_field("refused", refused);
    put_field("again", (global ? GlobalAlloc(0, 1) : HeapAlloc(heap, 0, 1)) == blocks[0]);
    put("\r\n");
    write_report("C:\\HEAPFLOOD.TXT");
    ExitProcess(0);
}
