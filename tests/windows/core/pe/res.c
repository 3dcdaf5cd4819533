/* A program that only carries resources. */
#include "kernel32.h"

void entry(void) { ExitProcess(0); }
