/* C runtime imports without the runtime's start-up. */
#include "kernel32.h"

__declspec(dllimport) int sprintf(char* buffer, const char* format, ...);
__declspec(dllimport) unsigned strlen(const char* text);

static char buffer[32];

void entry(void)
{
    sprintf(buffer, "%d", 41);
    ExitProcess(strlen(buffer));
}
