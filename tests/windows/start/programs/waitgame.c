/* A game whose DLL's process attach never returns. */
#include "../../core/pe/kernel32.h"

__declspec(dllimport) int wait_value(void);

void entry(void) { ExitProcess(wait_value()); }
