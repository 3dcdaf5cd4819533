/* A game that keeps more host memory than the host memory guard allows,
   each piece of it by a call the room's own bound lets through: eight
   bitmaps of 4096 x 2048 pixels at 32 bits (32 MiB each, 256 MiB within the
   bitmaps' 512 MiB), their pixels copied from its memory so that the host
   holds every page. Writes C:\KEEPBMP.TXT with the count, then waits for
   the end. */

#include "tests/windows/guest_report.h"

__declspec(dllimport) void* __stdcall CreateBitmap(int width, int height, unsigned planes, unsigned bits,
                                                   const void* pixels);
__declspec(dllimport) void __stdcall Sleep(dword_t milliseconds);

static dword_t pixels[4096 * 2048];

void entry(void)
{
    dword_t made = 0;
    while (made < 8 && CreateBitmap(4096, 2048, 1, 32, pixels))
        ++made;
    put_field("made", made);
    put("\r\n");
    write_report("C:\\KEEPBMP.TXT");
    for (;;)
        Sleep(10);
}
