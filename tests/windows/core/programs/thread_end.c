/* A worker thread that ends inside a host call, one way per argument.
   TerminateThread from the main thread while the worker is in a dialog, a
   message box, GetMessage, a wait, a send to the main thread's window, an
   EnumChildWindows callback, or waits with a visible or a hidden window:
   "dialog", "box", "message", "wait", "send", "enum", "visible", "hidden".
   ExitThread by the worker itself inside its visible window's procedure
   (through DispatchMessageA), a timer procedure, an EnumChildWindows
   callback or its hidden window's WM_DESTROY: "exitproc", "exittimer",
   "exitenum", "exitdestroy". The main thread has a visible window too.
   "ended": TerminateThread of a worker that has returned, after the wait
   on it. "free": FreeLibrary of the program's own module.
   C:\THRDEND.TXT gets what TerminateThread answered, the wait on the
   worker, its exit code, whether its window is still there, and "went on"
   once the main thread has gone on past it.
   Twenty workers in turn, each bringing its visible window with a visible
   child to the front while the main thread waits for it, then destroying
   it: "exitvisible" ends the worker with ExitThread inside the window's
   WM_DESTROY, "destroyvisible" returns after the DestroyWindow. These
   report the count of runs that ended as they should, then the first run
   that did not, its wait bounded so that a worker that hangs is seen. */

#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall PostMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall GetMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last);
IMPORT DWORD __stdcall DispatchMessageA(const MSG* msg);
IMPORT DWORD __stdcall DestroyWindow(HANDLE hwnd);
IMPORT DWORD __stdcall IsWindow(HANDLE hwnd);
IMPORT HANDLE __stdcall FindWindowA(const char* class_name, const char* name);
IMPORT DWORD __stdcall SetForegroundWindow(HANDLE hwnd);
IMPORT DWORD __stdcall SetTimer(HANDLE hwnd, DWORD id, DWORD elapse, void* procedure);
IMPORT DWORD __stdcall EnumChildWindows(HANDLE parent, DWORD(__stdcall* callback)(HANDLE, DWORD), DWORD parameter);
IMPORT DWORD __stdcall DialogBoxIndirectParamA(HANDLE instance, const void* dialog_template, HANDLE owner,
                                               DWORD(__stdcall* procedure)(HANDLE, DWORD, DWORD, DWORD),
                                               DWORD parameter);
IMPORT DWORD __stdcall MessageBoxA(HANDLE owner, const char* text, const char* caption, DWORD type);
IMPORT HANDLE __stdcall CreateThread(void* attributes, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT HANDLE __stdcall CreateEventA(void* attributes, DWORD manual, DWORD initial, const char* name);
IMPORT DWORD __stdcall SetEvent(HANDLE event);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
IMPORT DWORD __stdcall TerminateThread(HANDLE thread, DWORD code);
IMPORT void __stdcall ExitThread(DWORD code);
IMPORT DWORD __stdcall GetExitCodeThread(HANDLE thread, DWORD* code);
IMPORT void __stdcall Sleep(DWORD milliseconds);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT DWORD __stdcall FreeLibrary(HANDLE module);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_DESTROY 0x0002
#define WM_INITDIALOG 0x0110
#define WM_USER 0x0400
#define WS_CHILD 0x40000000
#define WS_POPUP 0x80000000
#define WS_VISIBLE 0x10000000
#define exit_code 0x2A
#define visible_code 3
#define visible_runs 20

static const char* way;
static HANDLE never;   /* an event nobody sets */
static HANDLE target;  /* the main thread's window, for the send */
static HANDLE window;  /* the worker's window, 0 when it makes none */
static HANDLE child;   /* its child, for the visible rows */
static volatile DWORD reached;
static int entries;

static int is(const char* name) { return same_text(way, name); }

static DWORD destroys;

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message == WM_USER && is("exitproc"))
        ExitThread(exit_code);
    /* Should the thread's end destroy the window again, the code it gives
       then is not the thread's. */
    if (message == WM_DESTROY && is("exitdestroy"))
        ExitThread(exit_code + destroys++);
    if (message == WM_DESTROY && is("exitvisible"))
        ExitThread(visible_code + destroys++);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static DWORD __stdcall dialog_procedure(HANDLE dialog, DWORD message, DWORD wparam, DWORD lparam)
{
    return message == WM_INITDIALOG;
}

static void __stdcall timer_procedure(HANDLE hwnd, DWORD message, DWORD id, DWORD time) { ExitThread(exit_code); }

static DWORD __stdcall child_callback(HANDLE child, DWORD parameter)
{
    if (is("exitenum"))
        ExitThread(exit_code);
    reached = 1;
    WaitForSingleObject(never, 0xFFFFFFFF);
    return 1;
}

static const struct {
    DWORD style, exstyle;
    unsigned short count;
    short x, y, cx, cy;
    unsigned short menu, class_name, title[6];
} __attribute__((aligned(4))) dialog_template = {WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 100, 50, 0, 0,
                                                 {'e', 'n', 'd', 'e', 'r', 0}};

static void pump(void)
{
    MSG msg;
    while (GetMessageA(&msg, 0, 0, 0))
        DispatchMessageA(&msg);
}

static DWORD __stdcall worker(void* parameter)
{
    if (is("ended"))
        return exit_code;
    if (is("dialog") || is("box")) {
        reached = 1;
        if (is("dialog"))
            DialogBoxIndirectParamA(0, &dialog_template, 0, dialog_procedure, 0);
        else
            MessageBoxA(0, "text", "ender", 0);
        return 1;
    }
    if (is("send")) {
        reached = 1;
        SendMessageA(target, WM_USER, 0, 0);
        return 1;
    }
    if (is("wait")) {
        reached = 1;
        WaitForSingleObject(never, 0xFFFFFFFF);
        return 1;
    }
    if (is("exittimer")) {
        SetTimer(0, 0, 10, timer_procedure);
        pump();
        return 1;
    }
    if (is("exitvisible") || is("destroyvisible")) {
        /* The front window goes from the main thread's to the worker's and
           back while the main thread waits and answers no message. */
        window = CreateWindowExA(0, "ender", "ender", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, 0);
        child = CreateWindowExA(0, "ender", "child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window, 0, 0, 0);
        SetForegroundWindow(window);
        DestroyWindow(window);
        return visible_code;
    }
    const DWORD style = is("hidden") || is("exitdestroy") ? WS_POPUP : WS_POPUP | WS_VISIBLE;
    window = CreateWindowExA(0, "ender", "ender", style, 0, 0, 100, 100, 0, 0, 0, 0);
    if (is("enum") || is("exitenum")) {
        CreateWindowExA(0, "ender", "child", WS_CHILD, 0, 0, 10, 10, window, 0, 0, 0);
        EnumChildWindows(window, child_callback, 0);
        return 1;
    }
    if (is("exitdestroy")) {
        DestroyWindow(window);
        return 1;
    }
    if (is("exitproc")) {
        PostMessageA(window, WM_USER, 0, 0);
        pump();
        return 1;
    }
    reached = 1;
    if (is("message"))
        pump();
    else
        WaitForSingleObject(never, 0xFFFFFFFF);
    return 1;
}

static void end_a_worker(void)
{
    HANDLE thread = CreateThread(0, 0, worker, 0, 0, 0);
    DWORD answer = 0;
    if (is("ended")) {
        /* An end that came first keeps its code. */
        WaitForSingleObject(thread, 0xFFFFFFFF);
        answer = TerminateThread(thread, exit_code + 1);
    } else if (!is("exitproc") && !is("exittimer") && !is("exitenum") && !is("exitdestroy")) {
        /* Waits for the worker to be where it is ended: the flag, then for
           a dialog or a box its window. */
        while (!reached)
            Sleep(1);
        if (is("dialog") || is("box")) {
            while (!(window = FindWindowA(0, "ender")))
                Sleep(1);
        }
        answer = TerminateThread(thread, exit_code);
    }
    put_field("answer", answer);
    put_field("wait", WaitForSingleObject(thread, 0xFFFFFFFF));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    put_field("code", code);
    put_field("window", window ? IsWindow(window) : 0);
}

static void end_visible_workers(void)
{
    DWORD run = 0;
    for (; run < visible_runs; ++run) {
        window = child = 0;
        destroys = 0;
        HANDLE thread = CreateThread(0, 0, worker, 0, 0, 0);
        const DWORD wait = WaitForSingleObject(thread, 10000);
        DWORD code = 0;
        GetExitCodeThread(thread, &code);
        const DWORD left = (window && IsWindow(window)) | (child && IsWindow(child)) << 1;
        if (wait != 0 || code != visible_code || !window || !child || left) {
            put_field("runs", run);
            put_field("wait", wait);
            put_field("code", code);
            put_field("left", left);
            return;
        }
        CloseHandle(thread);
    }
    put_field("runs", run);
}

void entry(void)
{
    if (++entries > 1) {
        put(" entered again");
        write_report("C:\\THRDEND.TXT");
        ExitProcess(1);
    }
    way = last_word(GetCommandLineA());
    if (is("free")) {
        HANDLE self = GetModuleHandleA(0);
        put_field("freed", FreeLibrary(self));
        put_field("same", GetModuleHandleA(0) == self);
    } else {
        WNDCLASSA record = {0};
        record.procedure = procedure;
        record.class_name = "ender";
        RegisterClassA(&record);
        never = CreateEventA(0, 1, 0, 0);
        target = CreateWindowExA(0, "ender", "target", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, 0);
        if (is("exitvisible") || is("destroyvisible"))
            end_visible_workers();
        else
            end_a_worker();
    }
    put(" went on");
    write_report("C:\\THRDEND.TXT");
    ExitProcess(0);
}
