/* A program that only carries the window manager's test resources. */
void entry(void) {}
