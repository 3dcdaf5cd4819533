/* One of two DLLs that import from each other. */
__declspec(dllimport) int ring_a(int value);

int ring_b(int value) { return value > 0 ? ring_a(value - 1) : 1; }
