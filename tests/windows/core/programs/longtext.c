/* Gives one text of 128 MiB and a page of 'A's to the call its argument
   names (a length no doubling buffer ends at) and
   writes " result=... error=..." (its answer and last error) to
   C:\LONGTEXT.TXT once the call has returned:
     winexec fullpath comparestring lstrcmp mcisendstring writeprofile
     regcreatekey outputdebug textout textextent findwindow lstrlen
     createfile fileattributes loadlibrary getprocaddress */
#include "tests/windows/guest_report.h"

/* Declared by hand with the stdcall convention, so each prototype has to match the number and size
   of the arguments the system function takes off the stack. */
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, dword_t size, dword_t type, dword_t protection);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) dword_t __stdcall WinExec(const char* command, dword_t show);
__declspec(dllimport) dword_t __stdcall GetFullPathNameA(const char* name, dword_t size, char* buffer, char** part);
/* A count of -1 says that the text ends at its terminator. entry passes -1 for both texts, so the
   call has to find their length itself. */
__declspec(dllimport) int __stdcall CompareStringA(dword_t locale, dword_t flags, const char* a, int a_count,
                                                   const char* b, int b_count);
__declspec(dllimport) int __stdcall lstrcmpA(const char* a, const char* b);
__declspec(dllimport) int __stdcall lstrlenA(const char* text);
__declspec(dllimport) dword_t __stdcall mciSendStringA(const char* command, char* answer, dword_t size, void* window);
__declspec(dllimport) int __stdcall WritePrivateProfileStringA(const char* section, const char* key,
                                                               const char* value, const char* file);
__declspec(dllimport) long __stdcall RegCreateKeyExA(void* key, const char* sub_key, dword_t reserved, char* type,
                                                     dword_t options, dword_t access, void* security, void** result,
                                                     dword_t* disposition);
__declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);
__declspec(dllimport) void* __stdcall GetDC(void* window);
__declspec(dllimport) int __stdcall TextOutA(void* dc, int x, int y, const char* text, int count);
__declspec(dllimport) int __stdcall GetTextExtentPoint32A(void* dc, const char* text, int count, long* size);
__declspec(dllimport) void* __stdcall FindWindowA(const char* class_name, const char* window_name);
__declspec(dllimport) dword_t __stdcall GetFileAttributesA(const char* name);
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) dword_t __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(dword_t code);

/* 134,217,728 + 4,096 = 134,221,824 bytes (8001000h). Keep it a multiple of 4, since entry fills
   the text in whole dwords, and below 2^31, since the two text drawing calls take it as an int. */
#define TEXT_BYTES ((128u << 20) + 4096)
/* Reserves and commits in one call; pages that were only reserved would fault at the fill. */
#define MEM_COMMIT_RESERVE 0x3000
#define PAGE_READWRITE 4
#define HKEY_CURRENT_USER ((void*)0x80000001)

/* Builds the text, makes the one call that the last word of the command line selects, then
   reports. As the report comes after the call, a call that never returns leaves none. */
void entry(void)
{
    const char* call = last_word(GetCommandLineA());
    /* The extra byte is for the terminator. TEXT_BYTES is a whole number of 4 KiB pages, so that
       byte lies on a page of its own. */
    char* text = VirtualAlloc(0, TEXT_BYTES + 1, MEM_COMMIT_RESERVE, PAGE_READWRITE);
    dword_t count = TEXT_BYTES / 4;
    dword_t* at = (dword_t*)text;
    /* Stores 33,555,456 dwords of four 'A's each. The instruction moves EDI forward and counts ECX
       down to 0, hence the read-write operands; text itself keeps the start. The memory clobber
       tells the compiler that the buffer has changed. */
    __asm__ volatile("rep stosl" : "+D"(at), "+c"(count) : "a"(0x41414141) : "memory");
    text[TEXT_BYTES] = 0;
    const int length = TEXT_BYTES;
    /* Only "fullpath" uses buffer and part. The call is given the true size of 260, which a path
       holding the whole text cannot fit. */
    char buffer[260];
    char* part = 0;
    long size[2] = {0, 0};
    void* key = 0;
    dword_t result = 0;
    /* With the error cleared here, a call that sets none is reported with 0 and not with a
       leftover from earlier calls. */
    SetLastError(0);
    /* Exactly one branch runs. "outputdebug" has no answer, so its result stays 0, as it does for
       a word that matches no branch. "findwindow" passes the text once as class and once as title
       and joins both answers, so 0 means that neither search found a window. */
    if (same_text(call, "winexec"))
        result = WinExec(text, 1);
    else if (same_text(call, "fullpath"))
        result = GetFullPathNameA(text, sizeof buffer, buffer, &part);
    else if (same_text(call, "comparestring"))
        result = (dword_t)CompareStringA(0x409, 1, text, -1, text, -1);
    else if (same_text(call, "lstrcmp"))
        result = (dword_t)lstrcmpA(text, text);
    else if (same_text(call, "mcisendstring"))
        result = mciSendStringA(text, 0, 0, 0);
    else if (same_text(call, "writeprofile"))
        result = (dword_t)WritePrivateProfileStringA("section", "key", text, "LONGTEXT.INI");
    else if (same_text(call, "regcreatekey"))
        result = (dword_t)RegCreateKeyExA(HKEY_CURRENT_USER, text, 0, 0, 0, 0xF003F, 0, &key, 0);
    else if (same_text(call, "outputdebug"))
        OutputDebugStringA(text);
    else if (same_text(call, "textout"))
        result = (dword_t)TextOutA(GetDC(0), 0, 0, text, length);
    else if (same_text(call, "textextent"))
        result = (dword_t)GetTextExtentPoint32A(GetDC(0), text, length, size);
    else if (same_text(call, "findwindow"))
        result = (dword_t)FindWindowA(text, 0) | (dword_t)FindWindowA(0, text);
    else if (same_text(call, "lstrlen"))
        result = (dword_t)lstrlenA(text);
    else if (same_text(call, "createfile"))
        result = (dword_t)CreateFileA(text, 0x80000000, 0, 0, 3, 0x80, 0);
    else if (same_text(call, "fileattributes"))
        result = GetFileAttributesA(text);
    else if (same_text(call, "loadlibrary"))
        result = (dword_t)LoadLibraryA(text);
    else if (same_text(call, "getprocaddress"))
        result = (dword_t)GetProcAddress(GetModuleHandleA(0), text);
    put_field("result", result);
    /* Any system call added between the tested call and this line could replace the last error. */
    put_field("error", GetLastError());
    put("\r\n");
    write_report("C:\\LONGTEXT.TXT");
    ExitProcess(0);
}
