/* Built with the compiler's own C runtime start-up, which imports more of
   msvcrt.dll than the emulated one exports. */
int main(void) { return 0; }
