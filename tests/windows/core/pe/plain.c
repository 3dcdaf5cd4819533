/* kernel32 imports and a data pointer for the relocations to move. */
#include "kernel32.h"

static const char text[] = "plain";
const char* volatile pointer = text;

void entry(void)
{
    DWORD start = GetTickCount();
    Sleep(1);
    ExitProcess(GetTickCount() - start + pointer[0]);
}
