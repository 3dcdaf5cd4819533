/* A game that writes 256 MiB of its own memory, twice the room the host
   memory guard test leaves: pages VirtualAlloc commits, one byte written on
   each 4 KiB page so that the host holds every one of them. The guard
   leaves a program's own memory out of its count, so the game runs on: it
   sleeps through a second of the guard's checks, reads every page back and
   writes C:\OWNMEM.TXT with the count of pages that held their byte. */

#include "tests/windows/guest_report.h"

__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, dword_t size, dword_t type, dword_t protection);
__declspec(dllimport) void __stdcall Sleep(dword_t milliseconds);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

enum { size = 256 << 20, page = 4096, mem_commit_reserve = 0x3000, page_readwrite = 4 };

static unsigned char mark(dword_t at) { return (unsigned char)((at >> 12) | 1); }

void entry(void)
{
    volatile unsigned char* memory = VirtualAlloc(0, size, mem_commit_reserve, page_readwrite);
    dword_t pages = 0;
    if (memory) {
        for (dword_t at = 0; at < size; at += page)
            memory[at] = mark(at);
        /* The guard checks four times a second. */
        for (int k = 0; k < 100; ++k)
            Sleep(10);
        for (dword_t at = 0; at < size; at += page)
            pages += memory[at] == mark(at);
    }
    put_field("pages", pages);
    put("\r\n");
    write_report("C:\\OWNMEM.TXT");
    ExitProcess(0);
}
