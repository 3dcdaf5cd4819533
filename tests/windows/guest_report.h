/* The report a test program writes: " name=hex" fields and texts gathered
   in one buffer, written to its file on C: at the end. Included by the
   programs by its repository path. */

typedef unsigned long dword_t;

__declspec(dllimport) void* __stdcall CreateFileA(const char*, dword_t, dword_t, void*, dword_t, dword_t, void*);
__declspec(dllimport) int __stdcall WriteFile(void*, const void*, dword_t, dword_t*, void*);
__declspec(dllimport) int __stdcall CloseHandle(void*);

static char text[4096];
static int length;

static void put(const char* s)
{
    while (*s && length < (int)sizeof text - 1)
        text[length++] = *s++;
}
static void put_hex(dword_t value)
{
    char digits[9];
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[i] = "0123456789abcdef"[value & 15];
    digits[8] = 0;
    put(digits);
}
static void put_field(const char* name, dword_t value)
{
    put(" ");
    put(name);
    put("=");
    put_hex(value);
}
/* The last word of a command line: the programs' argument. */
static inline const char* last_word(const char* line)
{
    const char* word = line;
    for (const char* at = line; *at; ++at)
        if (*at == ' ')
            word = at + 1;
    return word;
}
/* Whether two texts are the same, byte for byte. */
static inline int same_text(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}
static void write_report(const char* path)
{
    void* file = CreateFileA(path, 0x40000000, 0, 0, 2, 0x80, 0);
    dword_t written = 0;
    WriteFile(file, text, (dword_t)length, &written, 0);
    CloseHandle(file);
}
