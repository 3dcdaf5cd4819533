/* A DLL whose other exports forward to kernel32 and to each other. */
int fwd_own(void) { return 1; }
