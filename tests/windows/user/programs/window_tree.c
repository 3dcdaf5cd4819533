/* Two top-level windows and a child tree three deep are created, shown,
   moved, resized, reordered, activated, focused, disabled, invalidated,
   updated and destroyed. Every message the procedure gets is a line
   "M hwnd message wparam lparam"; "W n hwnd" names window n (0 and 1 the
   top-level ones, 2-4 the children, outermost first) once it exists,
   "S step" starts each step, and "R name left top right bottom" gives
   the rectangles read back (P is BeginPaint's rcPaint). The log goes to
   C:\W3.LOG; a system without a desktop window logs "S nodesktop" only. */
#include "tests/windows/user/programs/window_types.h"

/* Runs a fixed series of window manager calls and logs the messages they cause. entry registers
   one class and walks through the steps; no message loop runs, so the M lines come from messages
   sent to the procedure during those calls. put and hex append to one static buffer, which finish
   writes out in one go before ending the process. The brush has to exist before the first window,
   because WM_PAINT fills with it. */
typedef struct {
    long left, top, right, bottom;
} RECT;
/* BeginPaint fills the whole record, so the trailing fields must stay although nothing here reads
   them: 4 + 4 + 16 + 4 + 4 + 32 makes 64 bytes. */
typedef struct {
    HANDLE hdc;
    DWORD erase;
    RECT paint;
    DWORD restore, inc_update, reserved[8];
} PAINTSTRUCT;
IMPORT HANDLE __stdcall BeginPaint(HANDLE hwnd, PAINTSTRUCT* paint);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DestroyWindow(HANDLE hwnd);
IMPORT DWORD __stdcall EnableWindow(HANDLE hwnd, DWORD enable);
IMPORT DWORD __stdcall EndPaint(HANDLE hwnd, const PAINTSTRUCT* paint);
IMPORT DWORD __stdcall FillRect(HANDLE dc, const RECT* rect, HANDLE brush);
IMPORT DWORD __stdcall GetClientRect(HANDLE hwnd, RECT* rect);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT DWORD __stdcall GetUpdateRect(HANDLE hwnd, RECT* rect, DWORD erase);
IMPORT DWORD __stdcall GetWindowRect(HANDLE hwnd, RECT* rect);
IMPORT DWORD __stdcall InvalidateRect(HANDLE hwnd, const RECT* rect, DWORD erase);
IMPORT DWORD __stdcall MapWindowPoints(HANDLE from, HANDLE to, void* points, DWORD count);
IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall SetActiveWindow(HANDLE hwnd);
IMPORT HANDLE __stdcall SetFocus(HANDLE hwnd);
IMPORT DWORD __stdcall SetWindowPos(HANDLE hwnd, HANDLE after, long x, long y, long cx, long cy, DWORD flags);
IMPORT DWORD __stdcall ShowWindow(HANDLE hwnd, DWORD command);
IMPORT DWORD __stdcall UpdateWindow(HANDLE hwnd);
IMPORT DWORD __stdcall ValidateRect(HANDLE hwnd, const RECT* rect);
IMPORT HANDLE __stdcall CreateSolidBrush(DWORD color);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_VISIBLE 0x10000000
#define WM_PAINT 0x0F
#define WM_NCCREATE 0x81
#define SWP_NOSIZE 1
#define SWP_NOMOVE 2
#define SWP_NOZORDER 4

static char text[65536];
/* Bytes used in text, and the place of the next one. put and hex both keep it at 65535 or below,
   so an overlong log loses text instead of running past the buffer. */
static DWORD length;
static HANDLE brush;

static void put(const char* s)
{
    while (*s && length < sizeof text - 1)
        text[length++] = *s++;
}

static void hex(DWORD value, char after)
{
    int shift;
    /* A field is eight digits and a separator, nine bytes, and is left out whole when they do not
       fit. */
    if (length + 9 >= sizeof text)
        return;
    /* Highest digit first with leading zeros kept: 0x1F gives 0000001F, and a coordinate of -1
       gives FFFFFFFF. */
    for (shift = 28; shift >= 0; shift -= 4)
        text[length++] = "0123456789ABCDEF"[(value >> shift) & 15];
    text[length++] = after;
}

static void rect(const char* name, const RECT* r)
{
    put("R ");
    put(name);
    put(" ");
    hex(r->left, ' ');
    hex(r->top, ' ');
    hex(r->right, ' ');
    hex(r->bottom, '\n');
}

static void step(const char* name)
{
    put("S ");
    put(name);
    put("\n");
}

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    /* Logged before the message is handled, so messages sent from inside BeginPaint come after
       their WM_PAINT line and before its P line. */
    put("M ");
    hex((DWORD)hwnd, ' ');
    hex(message, ' ');
    hex(wparam, ' ');
    hex(lparam, '\n');
    /* The procedure never calls DefWindowProc, and a 0 here would make CreateWindowExA give the
       window up. */
    if (message == WM_NCCREATE)
        return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HANDLE dc = BeginPaint(hwnd, &paint);
        rect("P", &paint.paint);
        FillRect(dc, &paint.paint, brush);
        EndPaint(hwnd, &paint);
    }
    return 0;
}

static HANDLE window(DWORD n, const char* name, DWORD style, long x, long y, long w, long h, HANDLE parent)
{
    /* The procedure already runs inside this call, so a window's first M lines precede the W line
       that names it. */
    HANDLE made = CreateWindowExA(0, "W3", name, style, x, y, w, h, parent, (HANDLE)n, 0, 0);
    put("W ");
    hex(n, ' ');
    hex((DWORD)made, '\n');
    return made;
}

static void finish(void)
{
    DWORD written;
    HANDLE file = CreateFileA("C:\\W3.LOG", 0x40000000, 0, 0, 2, 0x80, 0);
    WriteFile(file, text, length, &written, 0);
    CloseHandle(file);
    /* Does not return, which lets entry call finish early without a return of its own. */
    ExitProcess(0);
}

void entry(void)
{
    WNDCLASSA record = {0, procedure, 0, 0, 0, 0, 0, 0, 0, "W3"};
    HANDLE a, b, c1, c2, c3;
    RECT r = {5, 5, 50, 40};
    long points[2] = {1, 2};
    if (!GetDesktopWindow()) {
        step("nodesktop");
        finish();
    }
    brush = CreateSolidBrush(0x0000FF);
    RegisterClassA(&record);
    step("create");
    a = window(0, "a", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, 0);
    b = window(1, "b", WS_POPUP, 300, 10, 200, 150, 0);
    c1 = window(2, "c1", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, a);
    c2 = window(3, "c2", WS_CHILD | WS_VISIBLE, 5, 5, 60, 50, c1);
    c3 = window(4, "c3", WS_CHILD | WS_VISIBLE, 2, 3, 30, 20, c2);
    step("show");
    ShowWindow(b, 1);
    step("move");
    SetWindowPos(b, 0, 320, 20, 180, 140, SWP_NOZORDER);
    step("order");
    /* The 0 after a means the top of the order; the two flags make the zero position and size
       ignored. */
    SetWindowPos(a, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    step("activate");
    SetActiveWindow(b);
    step("focus");
    /* c1 lies in a while b was just activated, so activation has to move along with the focus. */
    SetFocus(c1);
    step("disable");
    EnableWindow(c2, 0);
    step("invalidate");
    /* Nothing has painted yet: no message loop runs. */
    ValidateRect(a, 0);
    ValidateRect(c1, 0);
    InvalidateRect(c1, &r, 1);
    GetUpdateRect(c1, &r, 0);
    rect("U", &r);
    step("update");
    /* Sends WM_PAINT straight to the procedure, which is why the P line appears without a message
       loop. */
    UpdateWindow(c1);
    step("query");
    GetWindowRect(c3, &r);
    rect("W", &r);
    GetClientRect(c3, &r);
    rect("C", &r);
    /* The M line holds the return value, the mapped x and y, and 0. The nested positions add up to
       27 (10 + 10 + 5 + 2) and 28 (10 + 10 + 5 + 3), so point (1, 2) becomes (28, 30). */
    r.left = MapWindowPoints(c3, 0, points, 1);
    r.top = points[0];
    r.right = points[1];
    r.bottom = 0;
    rect("M", &r);
    step("destroy");
    /* Takes c1, c2 and c3 along, so only b is left to destroy. */
    DestroyWindow(a);
    DestroyWindow(b);
    step("end");
    finish();
}
