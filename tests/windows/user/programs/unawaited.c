/* A worker's call that must not wait for the main thread, which waits up
   to 8 s for the worker and answers no message meanwhile. The main thread
   has a visible window. "release": the main thread holds the capture on
   its window and the worker, which holds none, calls ReleaseCapture.
   "invalidate": the worker calls InvalidateRect(NULL), which repaints
   every top-level window, the main thread's among them. C:\UNAWAIT.TXT
   gets the wait on the worker, the worker's answer, whether the call took
   under a second, the WM_CAPTURECHANGED messages the main window had and
   whether the main thread still holds the capture. */

#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT HANDLE __stdcall SetCapture(HANDLE hwnd);
IMPORT DWORD __stdcall ReleaseCapture(void);
IMPORT HANDLE __stdcall GetCapture(void);
IMPORT DWORD __stdcall InvalidateRect(HANDLE hwnd, const void* rect, DWORD erase);
IMPORT HANDLE __stdcall CreateThread(void* attributes, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
IMPORT DWORD __stdcall GetTickCount(void);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_CAPTURECHANGED 0x0215
#define WS_POPUP 0x80000000
#define WS_VISIBLE 0x10000000

static const char* way;
static DWORD changed;
static DWORD answer;
static DWORD quick;

static int is(const char* name) { return same_text(way, name); }

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message == WM_CAPTURECHANGED)
        ++changed;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static DWORD __stdcall worker(void* parameter)
{
    const DWORD start = GetTickCount();
    answer = is("release") ? ReleaseCapture() : InvalidateRect(0, 0, 1);
    quick = GetTickCount() - start < 1000;
    return 0;
}

void entry(void)
{
    way = last_word(GetCommandLineA());
    WNDCLASSA record = {0};
    record.procedure = procedure;
    record.class_name = "unawaited";
    RegisterClassA(&record);
    HANDLE window = CreateWindowExA(0, "unawaited", "main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, 0);
    if (is("release"))
        SetCapture(window);
    put_field("wait", WaitForSingleObject(CreateThread(0, 0, worker, 0, 0, 0), 8000));
    put_field("answer", answer);
    put_field("quick", quick);
    put_field("changed", changed);
    put_field("capture", GetCapture() == window);
    write_report("C:\\UNAWAIT.TXT");
    ExitProcess(0);
}
