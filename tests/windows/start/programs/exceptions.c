/* The faults a Windows program expects to handle, each reported to
   EXCEPT.TXT: a divide by zero under an SEH handler that steps over the
   instruction, reads and writes of unreserved memory, a breakpoint and a
   privileged INT under a top-level filter that continues, and the two
   interrupts that come back at once. */
#include <windows.h>

__declspec(dllimport) int sprintf(char* buffer, const char* format, ...);
__declspec(dllimport) unsigned strlen(const char* text);

/* Nothing is reserved there; the CPU takes faults above 20000000h for
   damage. */
#define UNRESERVED 0x1F000000

static char text[1024];
static int length;
static DWORD seen_code, seen_information[2];

static EXCEPTION_DISPOSITION __cdecl handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void* dispatch)
{
    (void)frame;
    (void)dispatch;
    seen_code = record->ExceptionCode;
    context->Eip += 2; /* div %ecx */
    return ExceptionContinueExecution;
}

/* Steps over the two-byte instruction that faulted; a breakpoint has
   already been passed. */
static LONG WINAPI filter(EXCEPTION_POINTERS* pointers)
{
    seen_code = pointers->ExceptionRecord->ExceptionCode;
    seen_information[0] = pointers->ExceptionRecord->ExceptionInformation[0];
    seen_information[1] = pointers->ExceptionRecord->ExceptionInformation[1];
    if (seen_code != EXCEPTION_BREAKPOINT)
        pointers->ContextRecord->Eip += 2;
    return EXCEPTION_CONTINUE_EXECUTION;
}

static EXCEPTION_DISPOSITION __cdecl passing_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                     void* dispatch)
{
    (void)record;
    (void)frame;
    (void)context;
    (void)dispatch;
    return ExceptionContinueSearch;
}

/* Inside the last-chance filter's message box: its text goes to BOX.TXT
   and Enter answers it. */
static void CALLBACK answer_box(HWND hwnd, UINT message, UINT_PTR id, DWORD time)
{
    char shown[160];
    HANDLE file;
    DWORD written = 0;
    HWND focus = GetFocus();
    (void)hwnd, (void)message, (void)id, (void)time;
    if (!focus)
        return;
    GetWindowTextA(GetDlgItem(GetParent(focus), 0xFFFF), shown, sizeof shown);
    file = CreateFileA("BOX.TXT", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    WriteFile(file, shown, strlen(shown), &written, 0);
    CloseHandle(file);
    PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
}

static void divide(void* chosen_handler)
{
    struct {
        void* next;
        void* handler;
    } registration;
    DWORD result;
    registration.handler = chosen_handler;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(registration.next));
    __asm__ volatile("movl %0, %%fs:0" : : "r"(&registration) : "memory");
    __asm__ volatile("movl $100, %%eax\n\txorl %%edx, %%edx\n\txorl %%ecx, %%ecx\n\tdivl %%ecx"
                     : "=a"(result)
                     :
                     : "ecx", "edx", "memory");
    __asm__ volatile("movl %0, %%fs:0" : : "r"(registration.next) : "memory");
    length += sprintf(text + length, "divide: %Xh, EAX %lu\r\n", seen_code, result);
}

static void access(void)
{
    DWORD value = 0;
    __asm__ volatile("movl (%1), %0" : "=r"(value) : "c"(UNRESERVED) : "memory");
    length += sprintf(text + length, "read: %Xh {%lu, %Xh}\r\n", seen_code, seen_information[0],
                      seen_information[1]);
    __asm__ volatile("movl %0, (%1)" : : "a"(value), "c"(UNRESERVED + 4) : "memory");
    length += sprintf(text + length, "write: %Xh {%lu, %Xh}\r\n", seen_code, seen_information[0],
                      seen_information[1]);
}

static void interrupts(void)
{
    DWORD before[3] = {0x12345678, 0x9ABCDEF0, 0x0F1E2D3C}, after[3], carry;
    seen_code = 0;
    DebugBreak();
    length += sprintf(text + length, "break: %Xh\r\n", seen_code);
    __asm__ volatile("int $0x68" : "=a"(after[0]), "=b"(after[1]), "=d"(after[2])
                     : "a"(before[0]), "b"(before[1]), "d"(before[2]));
    length += sprintf(text + length, "int 68h: %s\r\n",
                      after[0] == before[0] && after[1] == before[1] && after[2] == before[2] ? "unchanged" : "changed");
    __asm__ volatile("movl $0xB101, %%eax\n\tclc\n\tint $0x1a\n\tsbbl %0, %0" : "=r"(carry) : : "eax");
    length += sprintf(text + length, "int 1Ah B1h: carry %s\r\n", carry ? "set" : "clear");
    seen_code = 0;
    __asm__ volatile("int $0x21" : : : "memory");
    length += sprintf(text + length, "int 21h: %Xh\r\n", seen_code);
}

void entry(void)
{
    HANDLE file;
    DWORD written = 0;
    const char* line = GetCommandLineA();
    /* "GAME.EXE unhandled": a handler that passes the exception on, which
       only the first handler may do: the process ends in the last-chance
       filter. */
    while (*line && *line != ' ')
        ++line;
    if (line[0] == ' ' && line[1] == 'u') {
        SetTimer(0, 0, 20, answer_box);
        divide((void*)passing_handler);
        ExitProcess(9);
    }
    divide((void*)handler);
    SetUnhandledExceptionFilter(filter);
    access();
    interrupts();
    file = CreateFileA("EXCEPT.TXT", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    WriteFile(file, text, strlen(text), &written, 0);
    CloseHandle(file);
    ExitProcess(0);
}
