/* A DLL whose process attach never ends: its DllMain sleeps for ever. */
#include "../../core/pe/kernel32.h"

int __stdcall DllMain(void* module, unsigned reason, void* reserved)
{
    (void)module;
    (void)reserved;
    if (reason == 1)
        Sleep(0xFFFFFFFF);
    return 1;
}

int wait_value(void) { return 1; }
