/* Fills its own posted queue without reading it: "window" posts with
   PostMessage to its window, "thread" with PostThreadMessage to its own
   thread, at most 30,000 times, stopping at the first refusal. Then the
   other call is tried once on the full queue. The system's own messages
   still come: a timer's WM_TIMER and the window's WM_PAINT through peeks
   filtered to them, and the WM_QUIT of PostQuitMessage(7) after every
   posted message, which ends the GetMessage loop that counts them. Once
   the queue is read, a post goes in again. C:\POSTQUOT.TXT gets the
   counts, results and last errors. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall PostMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall PostThreadMessageA(DWORD thread, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall PeekMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last, DWORD remove);
IMPORT DWORD __stdcall GetMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last);
IMPORT DWORD __stdcall SetTimer(HANDLE hwnd, DWORD id, DWORD elapse, void* procedure);
IMPORT DWORD __stdcall KillTimer(HANDLE hwnd, DWORD id);
IMPORT DWORD __stdcall ValidateRect(HANDLE hwnd, const void* rect);
IMPORT void __stdcall PostQuitMessage(DWORD code);
IMPORT DWORD __stdcall GetCurrentThreadId(void);
IMPORT DWORD __stdcall GetLastError(void);
IMPORT void __stdcall SetLastError(DWORD code);
IMPORT void __stdcall Sleep(DWORD milliseconds);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WS_OVERLAPPEDWINDOW 0x00CF0000
#define WS_VISIBLE 0x10000000
#define WM_PAINT 0x0F
#define WM_TIMER 0x113
#define WM_USER 0x400
#define PM_REMOVE 1

static HANDLE window;
static DWORD thread;

static DWORD post(int by_thread, DWORD wparam)
{
    return by_thread ? PostThreadMessageA(thread, WM_USER, wparam, 0) : PostMessageA(window, WM_USER, wparam, 0);
}

void entry(void)
{
    int by_thread = 0;
    for (const char* p = GetCommandLineA(); *p; ++p)
        if (p[0] == ' ' && p[1] == 't')
            by_thread = 1;
    WNDCLASSA record = {0};
    record.procedure = DefWindowProcA;
    record.class_name = "quota";
    RegisterClassA(&record);
    window = CreateWindowExA(0, "quota", "quota", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, 0);
    thread = GetCurrentThreadId();

    DWORD posted = 0;
    while (posted < 30000 && post(by_thread, posted))
        ++posted;
    put_field("posted", posted);
    put_field("error", GetLastError());
    SetLastError(0);
    put_field("other", post(!by_thread, 0));
    put_field("othererror", GetLastError());

    MSG msg;
    SetTimer(window, 1, 10, 0);
    Sleep(30);
    put_field("timer", PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE) && msg.message == WM_TIMER);
    KillTimer(window, 1);
    put_field("paint", PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE) && msg.message == WM_PAINT);
    ValidateRect(window, 0);

    PostQuitMessage(7);
    DWORD read = 0;
    while (GetMessageA(&msg, 0, 0, 0))
        if (msg.message == WM_USER && msg.wparam == read)
            ++read;
    put_field("read", read);
    put_field("quit", msg.wparam);
    put_field("after", post(by_thread, 0));
    put("\r\n");
    write_report("C:\\POSTQUOT.TXT");
    ExitProcess(0);
}
