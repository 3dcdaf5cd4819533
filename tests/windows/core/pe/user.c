/* Imports from gamedll.dll by name and by ordinal. */
#include "kernel32.h"

__declspec(dllimport) int named_add(int a, int b);
__declspec(dllimport) int hidden_seven(void);

void entry(void) { ExitProcess(named_add(2, 3) + hidden_seven()); }
