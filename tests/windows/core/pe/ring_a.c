/* One of two DLLs that import from each other. */
__declspec(dllimport) int ring_b(int value);

int ring_a(int value) { return value > 0 ? ring_b(value - 1) : 0; }
