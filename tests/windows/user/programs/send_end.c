/* A send from the main thread to the hidden popup of a worker B that ends
   before it answers, one way per argument:
   "serving"  a third thread C terminates B while B's procedure runs the
              message;
   "queued"   C terminates B while the message still waits in B's mailbox;
   "exit"     B ends itself with ExitThread while the message waits;
   "return"   B's thread function returns while the message waits;
   "exitproc" B's procedure calls ExitThread on the message;
   "back"     B's procedure sends to the main thread's window, whose
              procedure sends back to B, and C terminates B inside that.
   C waits in a send to the main thread's window until the main thread
   serves its mailbox, which it does only once its own send waits.
   C:\SENDEND.TXT gets the send's answer (and for "back" the inner send's),
   the wait on B, B's exit code, whether its popup is still there, and
   "went on" once the main thread has gone on past it. */

#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall GetMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last);
IMPORT DWORD __stdcall DispatchMessageA(const MSG* msg);
IMPORT DWORD __stdcall IsWindow(HANDLE hwnd);
IMPORT HANDLE __stdcall CreateThread(void* attributes, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT HANDLE __stdcall CreateEventA(void* attributes, DWORD manual, DWORD initial, const char* name);
IMPORT DWORD __stdcall SetEvent(HANDLE event);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
IMPORT DWORD __stdcall TerminateThread(HANDLE thread, DWORD code);
IMPORT void __stdcall ExitThread(DWORD code);
IMPORT DWORD __stdcall GetExitCodeThread(HANDLE thread, DWORD* code);
IMPORT void __stdcall Sleep(DWORD milliseconds);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_USER 0x0400
#define WM_BACK (WM_USER + 1)
#define WM_BACK_AGAIN (WM_USER + 2)
#define WM_SERVED (WM_USER + 3)
#define WS_POPUP 0x80000000
#define exit_code 0x2A
/* What a procedure answers when it returns: never the 0 of an ended send. */
#define answered 0x1234

static const char* way;
static HANDLE never; /* an event nobody sets */
static HANDLE go;    /* lets B end itself */
static HANDLE worker_thread, popup, main_window;
static volatile DWORD made, reached;
static DWORD back_answer = 0xFFFFFFFF;

static int is(const char* name) { return same_text(way, name); }

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message == WM_USER && hwnd == popup) {
        if (is("exitproc"))
            ExitThread(exit_code);
        if (is("back"))
            return SendMessageA(main_window, WM_BACK, 0, 0);
        reached = 1;
        WaitForSingleObject(never, 0xFFFFFFFF);
        return answered;
    }
    if (message == WM_BACK) {
        back_answer = SendMessageA(popup, WM_BACK_AGAIN, 0, 0);
        return answered;
    }
    if (message == WM_BACK_AGAIN) {
        reached = 1;
        WaitForSingleObject(never, 0xFFFFFFFF);
        return answered;
    }
    if (message == WM_SERVED)
        return answered;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static DWORD __stdcall worker(void* parameter)
{
    popup = CreateWindowExA(0, "sendend", "popup", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, 0);
    made = 1;
    if (is("queued")) {
        WaitForSingleObject(never, 0xFFFFFFFF);
    } else if (is("exit") || is("return")) {
        WaitForSingleObject(go, 0xFFFFFFFF);
        if (is("exit"))
            ExitThread(exit_code);
        return exit_code;
    } else {
        MSG msg;
        while (GetMessageA(&msg, 0, 0, 0))
            DispatchMessageA(&msg);
    }
    return 1;
}

static DWORD __stdcall ender(void* parameter)
{
    if (is("serving") || is("back")) {
        while (!reached)
            Sleep(1);
    } else {
        /* Served only inside the main thread's send: that send is queued. */
        SendMessageA(main_window, WM_SERVED, 0, 0);
    }
    if (is("exit") || is("return"))
        SetEvent(go);
    else
        TerminateThread(worker_thread, exit_code);
    return 0;
}

void entry(void)
{
    way = last_word(GetCommandLineA());
    WNDCLASSA record = {0};
    record.procedure = procedure;
    record.class_name = "sendend";
    RegisterClassA(&record);
    never = CreateEventA(0, 1, 0, 0);
    go = CreateEventA(0, 1, 0, 0);
    main_window = CreateWindowExA(0, "sendend", "main", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, 0);
    worker_thread = CreateThread(0, 0, worker, 0, 0, 0);
    while (!made)
        Sleep(1);
    if (!is("exitproc"))
        CreateThread(0, 0, ender, 0, 0, 0);
    put_field("answer", SendMessageA(popup, WM_USER, 0, 0));
    if (is("back"))
        put_field("back", back_answer);
    put_field("wait", WaitForSingleObject(worker_thread, 0xFFFFFFFF));
    DWORD code = 0;
    GetExitCodeThread(worker_thread, &code);
    put_field("code", code);
    put_field("window", IsWindow(popup));
    put(" went on");
    write_report("C:\\SENDEND.TXT");
    ExitProcess(0);
}
