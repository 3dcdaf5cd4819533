/* A window of the default procedure and the keyboard, metric, string and
   accelerator calls around it. Each line of C:\W4.TXT is a name and its
   " name=hex" fields; a system without a desktop window writes
   "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

/* Makes one window and sends messages straight to the default procedure, writing each answer into
   a report as a named hex field. Text, frame and hit-test answers come first, then keys, screen
   size, string and accelerator resources, and images. Most answers are read from direct calls, but
   the key and accelerator parts post a message and run a loop until it has been handled. The
   window's own procedure leaves what it saw in two static variables, which the loop and the report
   read. The report is written once, just before the program exits. */
IMPORT dword_t __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(dword_t exstyle, const char* class_name, const char* name, dword_t style,
                                        long x, long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT dword_t __stdcall DefWindowProcA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall GetMessageA(MSG* msg, HANDLE hwnd, dword_t first, dword_t last);
IMPORT dword_t __stdcall TranslateMessage(const MSG* msg);
IMPORT dword_t __stdcall DispatchMessageA(const MSG* msg);
IMPORT dword_t __stdcall PostMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT short __stdcall GetKeyState(int key);
IMPORT dword_t __stdcall MapVirtualKeyA(dword_t code, dword_t type);
IMPORT int __stdcall GetKeyNameTextA(long lparam, char* name, int size);
IMPORT int __stdcall ToAscii(dword_t key, dword_t scan, const unsigned char* state, unsigned short* out,
                             dword_t flags);
IMPORT int __stdcall GetSystemMetrics(int index);
IMPORT int __stdcall LoadStringA(HANDLE instance, dword_t id, char* buffer, int size);
IMPORT int __stdcall LoadStringW(HANDLE instance, dword_t id, unsigned short* buffer, int size);
IMPORT HANDLE __stdcall LoadAcceleratorsA(HANDLE instance, const char* name);
IMPORT HANDLE __stdcall LoadIconA(HANDLE instance, const char* name);
IMPORT HANDLE __stdcall LoadCursorA(HANDLE instance, const char* name);
IMPORT int __stdcall TranslateAcceleratorA(HANDLE hwnd, HANDLE table, MSG* msg);
IMPORT HANDLE __stdcall GetCursor(void);
IMPORT HANDLE __stdcall GetStockObject(int index);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_GETTEXT 0x0D
#define WM_GETTEXTLENGTH 0x0E
#define WM_CLOSE 0x10
#define WM_SETCURSOR 0x20
#define WM_GETFONT 0x31
#define WM_SETFONT 0x30
#define WM_NCCALCSIZE 0x83
#define WM_NCHITTEST 0x84
#define WM_KEYDOWN 0x100
#define WM_CHAR 0x102
#define WM_COMMAND 0x111
#define WM_CTLCOLOREDIT 0x133

/* The wParam of the last WM_CHAR and WM_COMMAND. Zero means that none has come yet, and the
   message pump relies on this. */
static dword_t chars, commands;

/* Notes characters and commands, then still passes them on. WM_CLOSE is answered here because the
   default procedure would destroy the window, which the later calls still need. */
static dword_t __stdcall procedure(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam)
{
    if (message == WM_CHAR)
        chars = wparam;
    if (message == WM_COMMAND)
        commands = wparam;
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static void line(const char* name)
{
    /* The separator goes before a line, not after it, so the first line of the report gets none. */
    if (length)
        put("\r\n");
    put(name);
}

/* Takes messages until the procedure has seen one of the kind. */
static void pump(dword_t* seen)
{
    MSG msg;
    /* The flag is tested before the wait, so the pump does not block once the message has been
       seen. WM_QUIT ends it too, as GetMessage then answers 0. */
    while (!*seen && GetMessageA(&msg, 0, 0, 0)) {
        /* Turns a key press into a WM_CHAR that is posted to the queue, so the character reaches
           the procedure on a later turn of the loop. */
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void entry(void)
{
    WNDCLASSA record = {0, procedure, 0, 0, 0, 0, 0, 0, 0, "W4"};
    HANDLE window, table, image;
    HANDLE module = GetModuleHandleA(0);
    long rect[4] = {0, 0, 400, 300};
    char name[32];
    unsigned short wide[32];
    unsigned char keys[256] = {0};
    unsigned short ascii = 0;
    MSG msg;
    int i;
    if (!GetDesktopWindow()) {
        line("nodesktop");
        write_report("C:\\W4.TXT");
        ExitProcess(0);
    }
    RegisterClassA(&record);
    /* The style is a visible overlapped window with caption, border and buttons. Its corner is at
       (0, 0), so the screen points in the hit tests below are also offsets into the window. */
    window = CreateWindowExA(0, "W4", "W4", 0x10CF0000, 0, 0, 400, 300, 0, 0, 0, 0);

    line("text");
    put_field("length", DefWindowProcA(window, WM_GETTEXTLENGTH, 0, 0));
    /* The size counts the terminating zero: 3 holds all of "W4" and answers 2, while the size of 2
       further down leaves room for one character. */
    put_field("got", DefWindowProcA(window, WM_GETTEXT, 3, (dword_t)name));
    put_field("first", (unsigned char)name[0]);
    put_field("cut", DefWindowProcA(window, WM_GETTEXT, 2, (dword_t)name));
    line("frame");
    /* With wParam 0, lParam points to a plain rectangle: the window's rectangle goes in, and the
       client rectangle comes back in the same four values. */
    DefWindowProcA(window, WM_NCCALCSIZE, 0, (dword_t)rect);
    for (i = 0; i < 4; ++i)
        put_field("r", (dword_t)rect[i]);
    /* The point is packed with y in the high word and x in the low word, so this is (100, 10),
       near the top edge. The next two are (200, 150), well inside, and (386, 12), 14 pixels from
       the right edge. */
    put_field("caption", DefWindowProcA(window, WM_NCHITTEST, 0, 10 << 16 | 100));
    put_field("client", DefWindowProcA(window, WM_NCHITTEST, 0, 150 << 16 | 200));
    put_field("close", DefWindowProcA(window, WM_NCHITTEST, 0, 12 << 16 | 386));
    line("answers");
    /* Handle values differ between systems, so the report holds only whether the answer is the
       stock object. */
    put_field("edit", DefWindowProcA(window, WM_CTLCOLOREDIT, 0, 0) == (dword_t)GetStockObject(0));
    DefWindowProcA(window, WM_SETFONT, 0, 0);
    put_field("font", DefWindowProcA(window, WM_GETFONT, 0, 0) == (dword_t)GetStockObject(13));
    /* The low word of lParam is a hit-test code, and 10 is the left border. The next field reads
       back whether a cursor is set after the call. */
    put_field("cursor", DefWindowProcA(window, WM_SETCURSOR, (dword_t)window, 10));
    put_field("set", GetCursor() != 0);
    put_field("high", DefWindowProcA(window, 0x310, 0, 0));

    line("keys");
    /* GetKeyState returns a signed short; without the cast, a key that is down would be reported
       with its sign bits spread over the upper half. */
    put_field("before", (unsigned short)GetKeyState('A'));
    /* In lParam the low word is the repeat count, 1, and bits 16 to 23 are the scan code, 0x1E for
       the A key. */
    PostMessageA(window, WM_KEYDOWN, 'A', 0x001E0001);
    pump(&chars);
    put_field("char", chars);
    /* Only the "down" bit is kept. This shows whether a posted key message, which is no real
       input, changes the key state. */
    put_field("after", (unsigned short)GetKeyState('A') & 0x8000);
    put_field("scan", MapVirtualKeyA('A', 0));
    put_field("named", GetKeyNameTextA(0x001E0000, name, 32));
    put_field("name", (unsigned char)name[0]);
    /* The key state array is all zero, so neither Shift nor Caps Lock is on and the A key gives a
       lower-case letter. */
    put_field("ascii", ToAscii('A', 0x1E, keys, &ascii, 0));
    put_field("is", ascii);
    line("metrics");
    put_field("cx", GetSystemMetrics(0));
    put_field("cy", GetSystemMetrics(1));

    line("strings");
    put_field("a", LoadStringA(module, 1, name, 32));
    put_field("first", (unsigned char)name[0]);
    /* The size is in characters, not bytes: 32 is the full length of the wide buffer. */
    put_field("w", LoadStringW(module, 2, wide, 32));
    put_field("wfirst", wide[0]);
    line("accelerators");
    /* A small number in place of the name pointer is a resource id. The icon and cursor calls
       below use ids in the same way. */
    table = LoadAcceleratorsA(module, (const char*)1);
    put_field("table", table != 0);
    PostMessageA(window, WM_KEYDOWN, 0x74, 0x003F0001);
    /* The pump above is not used here, because the key message has to go to TranslateAccelerator
       before it is dispatched. Other messages are dispatched as usual, and the loop ends at the
       first key press. */
    while (GetMessageA(&msg, 0, 0, 0)) {
        if (msg.message == WM_KEYDOWN) {
            put_field("translated", TranslateAcceleratorA(window, table, &msg));
            break;
        }
        DispatchMessageA(&msg);
    }
    /* TranslateAccelerator sends WM_COMMAND to the window before it returns, so the value is
       already there. For an accelerator the high word of wParam is 1 and the low word is the
       command id. */
    put_field("command", commands);
    line("images");
    image = LoadIconA(module, (const char*)5);
    put_field("icon", image != 0);
    /* A second load of the same icon should give the same handle, as these loads share one image. */
    put_field("shared", LoadIconA(module, (const char*)5) == image);
    put_field("cursor", LoadCursorA(module, (const char*)6) != 0);
    image = LoadCursorA(0, (const char*)32512);
    put_field("arrow", image != 0);
    put_field("stock", LoadCursorA(0, (const char*)32512) == image);

    write_report("C:\\W4.TXT");
    ExitProcess(0);
}
