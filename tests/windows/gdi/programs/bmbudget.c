/* Asks for host-memory bitmaps without end, as a program that leaks them
   would: "bitmap" takes CreateBitmap(8192, 8192, 1, 32) at most 11 times,
   "compatible" CreateCompatibleBitmap(screen DC, 1024, 1024) at most 750
   times, each stopping at the first refusal. Then it deletes one and asks
   once more, deletes all and asks again. C:\BMBUDGET.TXT gets how many it
   made, the first one's bytes per row and the two later answers. */
#include "tests/windows/guest_report.h"

typedef void* HANDLE;
typedef struct {
    long bmType, bmWidth, bmHeight, bmWidthBytes;
    unsigned short bmPlanes, bmBitsPixel;
    void* bmBits;
} BITMAP;

__declspec(dllimport) HANDLE __stdcall CreateBitmap(long width, long height, dword_t planes, dword_t bits,
                                                    const void* pixels);
__declspec(dllimport) HANDLE __stdcall CreateCompatibleBitmap(HANDLE dc, long width, long height);
__declspec(dllimport) int __stdcall DeleteObject(HANDLE object);
__declspec(dllimport) int __stdcall GetObjectA(HANDLE object, int size, void* record);
__declspec(dllimport) HANDLE __stdcall GetDC(HANDLE window);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

enum { most_tries = 750 };

static HANDLE made[most_tries];
static HANDLE screen;
static int compatible;

static HANDLE make(void)
{
    return compatible ? CreateCompatibleBitmap(screen, 1024, 1024) : CreateBitmap(8192, 8192, 1, 32, 0);
}

void entry(void)
{
    for (const char* p = GetCommandLineA(); *p; ++p)
        if (p[0] == ' ' && p[1] == 'c')
            compatible = 1;
    screen = GetDC(0);
    const int tries = compatible ? most_tries : 11;
    int count = 0;
    while (count < tries && (made[count] = make()) != 0)
        ++count;
    BITMAP first = {0};
    if (count)
        GetObjectA(made[0], sizeof first, &first);
    put_field("made", (dword_t)count);
    put_field("stride", (dword_t)first.bmWidthBytes);
    if (count) {
        DeleteObject(made[--count]);
        made[count] = make();
        put_field("again", made[count] != 0);
        if (made[count])
            ++count;
    }
    while (count)
        DeleteObject(made[--count]);
    made[0] = make();
    put_field("emptied", made[0] != 0);
    DeleteObject(made[0]);
    put("\r\n");
    write_report("C:\\BMBUDGET.TXT");
    ExitProcess(0);
}
