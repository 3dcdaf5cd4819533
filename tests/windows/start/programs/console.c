/* A Win32 console program that reports what its process sees to RESULT.TXT
   in its folder and ends with ExitProcess(3). With the argument "parent" it
   starts "GAME.EXE child" through CreateProcessA and waits for it; the child
   writes CHILD.TXT. */
#include <windows.h>

__declspec(dllimport) int sprintf(char* buffer, const char* format, ...);
__declspec(dllimport) unsigned strlen(const char* text);
__declspec(dllimport) int strcmp(const char* a, const char* b);

/* Written by the worker thread and read by report() after the wait; volatile makes each access a
   real load or store. */
static volatile LONG shared_value;
static DWORD worker_id;

/* The return value becomes the thread's exit code, which report() fetches with GetExitCodeThread. */
static DWORD WINAPI worker(LPVOID parameter)
{
    shared_value = (LONG)(ULONG_PTR)parameter;
    worker_id = GetCurrentThreadId();
    return 7;
}

static void write_file(const char* name, const char* text)
{
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    DWORD written = 0;
    WriteFile(file, text, strlen(text), &written, 0);
    CloseHandle(file);
}

/* The first argument after the program's name. */
static const char* first_argument(const char* line)
{
    while (*line && *line != ' ')
        ++line;
    while (*line == ' ')
        ++line;
    return line;
}

static char text[512];

static void report(const char* line)
{
    DWORD before = GetTickCount(), after, exit_code = 0, wait;
    HANDLE thread;
    /* sprintf returns the count without the null, so each later call at text + length overwrites
       the previous terminator and the pieces join. */
    int length = sprintf(text, "command line: %s\r\n", line);
    length += sprintf(text + length, "process %lu, thread %lXh\r\n", GetCurrentProcessId(), GetCurrentThreadId());
    Sleep(50);
    after = GetTickCount();
    /* The unsigned difference stays right even if the tick count wraps between the two readings. */
    length += sprintf(text + length, "slept 50 ms: %s\r\n", after - before >= 50 ? "yes" : "no");
    thread = CreateThread(0, 0, worker, (LPVOID)42, 0, 0);
    /* The wait must come before the reads below: until the worker ends, its exit code,
       shared_value and worker_id may not be set. */
    wait = WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &exit_code);
    CloseHandle(thread);
    sprintf(text + length, "worker: wait %lu, exit code %lu, value %ld, thread %lXh\r\n", wait, exit_code,
            shared_value, worker_id);
    write_file("RESULT.TXT", text);
}

static void start_child(void)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION information;
    char line[] = "GAME.EXE child";
    DWORD made, wait;
    unsigned k;
    /* The volatile byte stores must be carried out one by one, so the loop cannot be turned into a
       memset call, which is not among the imports above. */
    for (k = 0; k < sizeof startup; ++k)
        ((volatile char*)&startup)[k] = 0;
    startup.cb = sizeof startup;
    /* With no application name given, the first word of line names the program. The child's
       argument is "child", so it takes the other branch in entry() and starts no further process. */
    made = CreateProcessA(0, line, 0, 0, FALSE, 0, 0, 0, &startup, &information);
    wait = WaitForSingleObject(information.hProcess, INFINITE);
    sprintf(text, "created %lu: process %lu, thread %lXh; wait %lu\r\n", made, information.dwProcessId,
            information.dwThreadId, wait);
    write_file("PARENT.TXT", text);
}

void entry(void)
{
    const char* line = GetCommandLineA();
    const char* argument = first_argument(line);
    if (strcmp(argument, "parent") == 0)
        start_child();
    else if (strcmp(argument, "child") == 0)
        write_file("CHILD.TXT", "child ran\r\n");
    else
        report(line);
    ExitProcess(3);
}
