/* Two threads, each with a window and a GetMessage loop. The main thread
   posts to the worker's window, sends to it (answered inside the worker's
   GetMessage), sends with a callback, sends a notification and posts a
   thread message; then its own 50 ms timer ticks three times before it
   kills the timer and both loops end. Each delivery is logged as a line
   "thread message result time" in hexadecimal (thread 0 main, 1 worker;
   time from GetMessageTime) to C:\W2.TXT. The threads take their log
   slots with InterlockedIncrement, since either may be preempted. */
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall GetMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last);
IMPORT DWORD __stdcall DispatchMessageA(const MSG* msg);
IMPORT DWORD __stdcall PostMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall PostThreadMessageA(DWORD thread, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageCallbackA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam,
                                            void(__stdcall* callback)(HANDLE, DWORD, DWORD, DWORD), DWORD data);
IMPORT DWORD __stdcall SendNotifyMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SetTimer(HANDLE hwnd, DWORD id, DWORD elapse, void* procedure);
IMPORT DWORD __stdcall KillTimer(HANDLE hwnd, DWORD id);
IMPORT void __stdcall PostQuitMessage(DWORD code);
IMPORT DWORD __stdcall GetMessageTime(void);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT HANDLE __stdcall CreateThread(void* security, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT HANDLE __stdcall CreateEventA(void* security, DWORD manual, DWORD initial, const char* name);
IMPORT DWORD __stdcall SetEvent(HANDLE event);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE object, DWORD milliseconds);
IMPORT DWORD __stdcall GetCurrentThreadId(void);
IMPORT long __stdcall InterlockedIncrement(long* value);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_NCCREATE 0x81
#define WM_TIMER 0x113
#define WM_USER 0x400

#define LOG_ROWS 64

/* Columns are thread, message, result and time. A row belongs to the thread that claimed its slot,
   so filling it needs no lock. */
static DWORD rows[LOG_ROWS][4];
static long row_count;
static char text[LOG_ROWS * 36];
static DWORD length;
static DWORD main_id;
static HANDLE worker_window;
static HANDLE ready;
static DWORD ticks;

/* Appends eight digits, highest nibble first and zero-padded, then the separator: 0x113 becomes
   00000113. It moves the shared length, so only the main thread calls it, after the worker has
   ended. */
static void hex(DWORD value, char after)
{
    int shift;
    for (shift = 28; shift >= 0; shift -= 4)
        text[length++] = "0123456789ABCDEF"[(value >> shift) & 15];
    text[length++] = after;
}

static void note(DWORD message, DWORD result)
{
    /* InterlockedIncrement returns the new count, so one less is a slot no other thread can get.
       The count keeps rising past LOG_ROWS when rows are dropped, which is why the loop that
       prints them checks both bounds. */
    const long slot = InterlockedIncrement(&row_count) - 1;
    if (slot >= LOG_ROWS)
        return;
    rows[slot][0] = GetCurrentThreadId() == main_id ? 0 : 1;
    rows[slot][1] = message;
    rows[slot][2] = result;
    rows[slot][3] = GetMessageTime();
}

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    DWORD result;
    /* Zero here would make CreateWindowExA fail. */
    if (message == WM_NCCREATE)
        return 1;
    /* System messages other than the timer stay out of the log, so it holds only the deliveries
       under test. */
    if (message < WM_USER && message != WM_TIMER)
        return DefWindowProcA(hwnd, message, wparam, lparam);
    /* A distinct answer per message shows whether the right result came back: WM_USER + 2 answers
       0x12. A tick answers its timer id, 1. */
    result = message == WM_TIMER ? wparam : message - WM_USER + 0x10;
    note(message, result);
    /* The count rises only on timer messages, and only the main window has a timer, so one thread
       alone touches it. */
    if (message == WM_TIMER && ++ticks == 3) {
        KillTimer(hwnd, 1);
        /* PostQuitMessage ends only the calling thread's loop, so the worker has to be told by
           message to quit itself. */
        PostMessageA(worker_window, WM_USER + 9, 0, 0);
        PostQuitMessage(0);
    }
    if (message == WM_USER + 9)
        PostQuitMessage(0);
    return result;
}

static void __stdcall callback(HANDLE hwnd, DWORD message, DWORD data, DWORD result)
{
    /* The offset keeps this row apart from the worker's own delivery row. For WM_USER + 3 with
       data 7 it logs message 0x503 and result 0x13 + 7 = 0x1A. */
    note(message + 0x100, result + data);
}

static void loop(void)
{
    MSG msg;
    while (GetMessageA(&msg, 0, 0, 0)) {
        /* A thread message has no window, so dispatching it reaches no procedure; it must be
           logged here. */
        if (msg.hwnd == 0)
            note(msg.message, 0);
        DispatchMessageA(&msg);
    }
}

static DWORD __stdcall worker(void* parameter)
{
    /* A window's messages go to the thread that created it, so the worker must create this one
       itself, and before it signals. */
    worker_window = CreateWindowExA(0, "W2", "worker", 0, 0, 0, 10, 10, 0, 0, 0, 0);
    SetEvent(ready);
    loop();
    return 0;
}

void entry(void)
{
    WNDCLASSA record = {0, procedure, 0, 0, 0, 0, 0, 0, 0, "W2"};
    HANDLE window, thread, file;
    DWORD worker_id, written;
    long row;
    main_id = GetCurrentThreadId();
    RegisterClassA(&record);
    window = CreateWindowExA(0, "W2", "main", 0, 0, 0, 10, 10, 0, 0, 0, 0);
    ready = CreateEventA(0, 0, 0, 0);
    thread = CreateThread(0, 0, worker, 0, 0, &worker_id);
    /* Until this returns, worker_window may be unset and the worker may have no queue for the
       thread message. */
    WaitForSingleObject(ready, 0xFFFFFFFF);
    PostMessageA(worker_window, WM_USER + 1, 0, 0);
    /* The send returns once the worker's procedure has answered, so this message gives two rows:
       the worker's first, then the main thread's with the same result, 0x12. */
    note(WM_USER + 2, SendMessageA(worker_window, WM_USER + 2, 0, 0));
    /* The callback runs on this thread, and only while it retrieves messages, so its row appears
       once loop() is running. */
    SendMessageCallbackA(worker_window, WM_USER + 3, 0, 0, callback, 7);
    SendNotifyMessageA(worker_window, WM_USER + 4, 0, 0);
    PostThreadMessageA(worker_id, WM_USER + 5, 0, 0);
    SetTimer(window, 1, 50, 0);
    loop();
    /* The worker may still be logging its last message; the rows are complete only once it has
       ended. */
    WaitForSingleObject(thread, 0xFFFFFFFF);
    for (row = 0; row < row_count && row < LOG_ROWS; ++row) {
        hex(rows[row][0], ' ');
        hex(rows[row][1], ' ');
        hex(rows[row][2], ' ');
        hex(rows[row][3], '\r');
        text[length++] = '\n';
    }
    file = CreateFileA("C:\\W2.TXT", 0x40000000, 0, 0, 2, 0x80, 0);
    WriteFile(file, text, length, &written, 0);
    CloseHandle(file);
    ExitProcess(0);
}
