/* A window procedure that sends into itself without end, as a game's
   runaway recursion would: "one" recurses on the main thread, "threads"
   on 16 threads at once, each with a window of its own, taking turns at
   every level. The run ends only
   as a stack overflow ends it; a report written means it did not. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT HANDLE __stdcall CreateThread(void* attributes, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
IMPORT void __stdcall Sleep(DWORD milliseconds);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_USER 0x400
#define thread_count 16

static volatile DWORD deepest;

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message != WM_USER)
        return DefWindowProcA(hwnd, message, wparam, lparam);
    if (wparam > deepest)
        deepest = wparam;
    /* The threads take turns, level by level, so that they nest together. */
    if (lparam)
        Sleep(1);
    /* Not a tail call: the sum keeps this frame until the inner one ends. */
    return SendMessageA(hwnd, WM_USER, wparam + 1, lparam) + 1;
}

static DWORD __stdcall recurse(void* parameter)
{
    HANDLE window = CreateWindowExA(0, "nesting", "nesting", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    return SendMessageA(window, WM_USER, 1, (DWORD)parameter);
}

void entry(void)
{
    int threads = 0;
    for (const char* p = GetCommandLineA(); *p; ++p)
        if (p[0] == ' ' && p[1] == 't')
            threads = 1;
    WNDCLASSA record = {0};
    record.procedure = procedure;
    record.class_name = "nesting";
    RegisterClassA(&record);
    if (threads) {
        HANDLE handles[thread_count];
        for (DWORD k = 0; k < thread_count; ++k)
            handles[k] = CreateThread(0, 0x100000, recurse, (void*)1, 0, 0);
        for (DWORD k = 0; k < thread_count; ++k)
            WaitForSingleObject(handles[k], 0xFFFFFFFF);
    } else {
        recurse(0);
    }
    put_field("deepest", deepest);
    write_report("C:\\NESTING.TXT");
    ExitProcess(0);
}
