/* A game's own DLL: named exports and one exported by ordinal only. */
int named_add(int a, int b) { return a + b; }
int named_sub(int a, int b) { return a - b; }
int hidden_seven(void) { return 7; }

static int counter = 5;
int* volatile counter_pointer = &counter;
