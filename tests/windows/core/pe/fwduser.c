/* Imports the forwarder to kernel32. */
#include "kernel32.h"

__declspec(dllimport) DWORD Ticks(void);

void entry(void) { ExitProcess(Ticks()); }
