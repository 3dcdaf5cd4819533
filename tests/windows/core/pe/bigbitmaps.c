/* A game that asks for more host memory than the host has: bitmaps of
   8192 x 4096 pixels at 32 bits (128 MiB each, three within the bitmaps'
   own bound) until one is refused or three are made, after a wait of 100 ms
   that lets the test set its limit. Writes C:\BIGBMP.TXT with the count
   when it gets that far. */

#include "tests/windows/guest_report.h"

__declspec(dllimport) void* __stdcall CreateBitmap(int width, int height, unsigned planes, unsigned bits,
                                                   const void* pixels);
__declspec(dllimport) void __stdcall Sleep(dword_t milliseconds);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

void entry(void)
{
    Sleep(100);
    dword_t made = 0;
    while (made < 3 && CreateBitmap(8192, 4096, 1, 32, 0))
        ++made;
    put_field("made", made);
    put("\r\n");
    write_report("C:\\BIGBMP.TXT");
    ExitProcess(0);
}
