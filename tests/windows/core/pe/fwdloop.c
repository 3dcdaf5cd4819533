/* Imports a forwarder whose chain never ends. */
#include "kernel32.h"

__declspec(dllimport) int Ping(void);

void entry(void) { ExitProcess(Ping()); }
