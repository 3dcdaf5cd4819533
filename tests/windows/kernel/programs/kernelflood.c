/* Asks the kernel for more than the host can give, one way per argument,
   and reports to C:\KRNFLOOD.TXT what it got back:
     environment  SetEnvironmentVariableA with 64 distinct names and values
                  of 4 MiB - 1 characters; then values of 32,767 and 32,768
                  characters; then distinct names of 6 characters, at most
                  1,000,000, stopping at the first refusal; the characters
                  of the block GetEnvironmentStrings then gives; then a
                  shorter value, and a new variable once it is set;
     names        CreateEventA, CreateMutexA and CreateFileMappingA in turn
                  with 64 distinct names of 4 MiB - 1 characters; then a
                  name of 260 characters and one of 261, created and
                  opened. */
#include "tests/windows/guest_report.h"

__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, dword_t size, dword_t type, dword_t protection);
__declspec(dllimport) int __stdcall SetEnvironmentVariableA(const char* name, const char* value);
__declspec(dllimport) dword_t __stdcall GetEnvironmentVariableA(const char* name, char* buffer, dword_t size);
__declspec(dllimport) char* __stdcall GetEnvironmentStrings(void);
__declspec(dllimport) int __stdcall FreeEnvironmentStringsA(char* block);
__declspec(dllimport) void* __stdcall CreateEventA(void* security, int manual, int initial, const char* name);
__declspec(dllimport) void* __stdcall OpenEventA(dword_t access, int inherit, const char* name);
__declspec(dllimport) void* __stdcall CreateMutexA(void* security, int owned, const char* name);
__declspec(dllimport) void* __stdcall CreateFileMappingA(void* file, void* security, dword_t protection,
                                                          dword_t size_high, dword_t size_low, const char* name);
__declspec(dllimport) dword_t __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(dword_t code);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

#define MEM_COMMIT_RESERVE 0x3000
#define PAGE_READWRITE 4
#define EVENT_ALL_ACCESS 0x1F0003
#define ERROR_FILENAME_EXCED_RANGE 206

enum { huge_texts = 64, longest_value = 32767, longest_name = 260, most_variables = 1000000 };
#define HUGE_BYTES (4u << 20)

static void* allocate(dword_t size) { return VirtualAlloc(0, size, MEM_COMMIT_RESERVE, PAGE_READWRITE); }

/* `count` copies of `letter`, terminated, in room for one more. */
static char* long_text(char letter, dword_t count)
{
    char* text = allocate(count + 2);
    for (dword_t k = 0; k < count; ++k)
        text[k] = letter;
    return text;
}

/* `prefix` and five hexadecimal digits of k. */
static const char* numbered(char prefix, dword_t k)
{
    static char name[7];
    name[0] = prefix;
    for (int i = 5; i >= 1; --i, k >>= 4)
        name[i] = "0123456789abcdef"[k & 15];
    name[6] = 0;
    return name;
}

/* The huge text made distinct by its first characters. */
static char* numbered_huge(char* huge, dword_t k)
{
    const char* prefix = numbered('h', k);
    for (int i = 0; i < 6; ++i)
        huge[i] = prefix[i];
    return huge;
}

static dword_t block_characters(void)
{
    char* block = GetEnvironmentStrings();
    if (!block)
        return 0;
    dword_t count = 0;
    while (block[count] || block[count + 1])
        ++count;
    FreeEnvironmentStringsA(block);
    return count + 2;
}

static void flood_environment(void)
{
    char* huge = long_text('h', HUGE_BYTES - 1);
    dword_t refused = 0;
    for (dword_t k = 0; k < huge_texts; ++k) {
        SetLastError(0);
        refused += !SetEnvironmentVariableA(numbered('h', k), huge) && GetLastError() == ERROR_FILENAME_EXCED_RANGE;
    }
    put_field("huge", refused);

    char* longest = long_text('l', longest_value);
    put_field("longest", SetEnvironmentVariableA("LONGEST", longest));
    put_field("length", GetEnvironmentVariableA("LONGEST", 0, 0));
    longest[longest_value] = 'l';
    SetLastError(0);
    put_field("toolong", SetEnvironmentVariableA("LONGEST", longest));
    put_field("toolongerror", GetLastError());

    dword_t made = 0;
    while (made < most_variables && SetEnvironmentVariableA(numbered('e', made), "1"))
        ++made;
    put_field("made", made);
    put_field("error", GetLastError());
    put_field("block", block_characters());
    put_field("shorter", SetEnvironmentVariableA("LONGEST", "x"));
    put_field("again", SetEnvironmentVariableA("AGAIN", "1"));
}

static void flood_names(void)
{
    char* huge = long_text('h', HUGE_BYTES - 1);
    dword_t refused = 0;
    for (dword_t k = 0; k < huge_texts; ++k) {
        const char* name = numbered_huge(huge, k);
        SetLastError(0);
        void* made = k % 3 == 0   ? CreateEventA(0, 0, 0, name)
                     : k % 3 == 1 ? CreateMutexA(0, 0, name)
                                  : CreateFileMappingA((void*)-1, 0, PAGE_READWRITE, 0, 0x1000, name);
        refused += !made && GetLastError() == ERROR_FILENAME_EXCED_RANGE;
    }
    put_field("huge", refused);

    char* longest = long_text('l', longest_name);
    put_field("longest", CreateEventA(0, 0, 0, longest) != 0);
    put_field("opened", OpenEventA(EVENT_ALL_ACCESS, 0, longest) != 0);
    longest[longest_name] = 'l';
    SetLastError(0);
    put_field("toolong", CreateEventA(0, 0, 0, longest) != 0);
    put_field("toolongerror", GetLastError());
    SetLastError(0);
    put_field("opentoolong", OpenEventA(EVENT_ALL_ACCESS, 0, longest) != 0);
    put_field("opentoolongerror", GetLastError());
}

void entry(void)
{
    const char* argument = GetCommandLineA();
    while (*argument && *argument != ' ')
        ++argument;
    const char kind = argument[0] ? argument[1] : 0;
    if (kind == 'e')
        flood_environment();
    else if (kind == 'n')
        flood_names();
    put("\r\n");
    write_report("C:\\KRNFLOOD.TXT");
    ExitProcess(0);
}
