/* Saves the state of one memory DC again and again with no RestoreDC, as a
   program that leaks its saves would: SaveDC at most 60,000 times,
   stopping at the first answer that is not the next level. Then
   RestoreDC(-1) and a SaveDC, and RestoreDC(1) and a SaveDC.
   C:\SAVEDC.TXT gets how many levels were saved, the answer and error
   that stopped them, and the later answers. */
#include "tests/windows/guest_report.h"

typedef void* HANDLE;

__declspec(dllimport) HANDLE __stdcall CreateCompatibleDC(HANDLE dc);
__declspec(dllimport) dword_t __stdcall SaveDC(HANDLE dc);
__declspec(dllimport) dword_t __stdcall RestoreDC(HANDLE dc, long level);
__declspec(dllimport) dword_t __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

enum { most_saves = 60000 };

void entry(void)
{
    HANDLE dc = CreateCompatibleDC(0);
    dword_t count = 0, level = 0;
    while (count < most_saves && (level = SaveDC(dc)) == count + 1)
        ++count;
    put_field("made", count);
    put_field("answer", level);
    put_field("error", GetLastError());
    put_field("restored", RestoreDC(dc, -1));
    put_field("again", SaveDC(dc));
    put_field("first", RestoreDC(dc, 1));
    put_field("fresh", SaveDC(dc));
    put("\r\n");
    write_report("C:\\SAVEDC.TXT");
    ExitProcess(0);
}
