/* Every built-in control made with CreateWindowExA on a shown 400 x 300
   popup, driven as a user would: clicks through SetCursorPos and
   mouse_event, keys posted to the focused edit. Each line of C:\C1.TXT is
   a name and its " name=hex" fields: answers, the notifications the
   parent got and the control rectangles. The window's pixels go to
   C:\C1.RAW, 400 x 300 top-down 32-bit rows, through GetWindowDC and a
   BitBlt into a DIB section. A system without a desktop window writes
   "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

/* entry builds a borderless popup at the screen's origin, fills it through make, then works
   through clicks, keys and a capture in a fixed order. It appends answers with put and put_field
   while procedure appends notifications as they arrive, so the report keeps the order of events.
   click and the key steps run pump before an answer is read, as queued input has no effect until
   then. The parent must exist before the first make, and the report is written before the capture
   starts. */
IMPORT dword_t __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(dword_t exstyle, const char* class_name, const char* name, dword_t style,
                                        long x, long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT dword_t __stdcall DefWindowProcA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall SendMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall PostMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall PeekMessageA(MSG* msg, HANDLE hwnd, dword_t first, dword_t last, dword_t remove);
IMPORT dword_t __stdcall TranslateMessage(const MSG* msg);
IMPORT dword_t __stdcall DispatchMessageA(const MSG* msg);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT HANDLE __stdcall SetFocus(HANDLE hwnd);
IMPORT int __stdcall SetCursorPos(int x, int y);
IMPORT void __stdcall mouse_event(dword_t flags, dword_t dx, dword_t dy, dword_t data, dword_t extra);
IMPORT int __stdcall GetWindowRect(HANDLE hwnd, long* rect);
IMPORT HANDLE __stdcall GetWindowDC(HANDLE hwnd);
IMPORT int __stdcall ReleaseDC(HANDLE hwnd, HANDLE hdc);
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE hdc);
IMPORT HANDLE __stdcall CreateDIBSection(HANDLE hdc, const void* info, dword_t usage, void** bits, HANDLE section,
                                         dword_t offset);
IMPORT HANDLE __stdcall SelectObject(HANDLE hdc, HANDLE object);
IMPORT int __stdcall BitBlt(HANDLE hdc, int x, int y, int w, int h, HANDLE source, int sx, int sy, dword_t rop);
IMPORT int __stdcall DeleteDC(HANDLE hdc);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_GETTEXT 0x0D
#define WM_KEYDOWN 0x100
#define WM_KEYUP 0x101
#define WM_CHAR 0x102
#define WM_COMMAND 0x111
#define WM_VSCROLL 0x115
#define EM_GETSEL 0xB0
#define BM_GETCHECK 0xF0
#define LB_ADDSTRING 0x180
#define LB_GETCURSEL 0x188
#define SBM_SETRANGE 0xE2
#define SBM_SETPOS 0xE0
#define PBM_SETPOS 0x402
/* WS_CHILD with WS_VISIBLE: a control has to be shown to take clicks and to appear in the capture. */
#define CHILD 0x50000000
#define WIDTH 400
#define HEIGHT 300

/* Set by entry before the first make, since creating a WS_CHILD window without a parent fails. */
static HANDLE parent;

/* The parent's notifications, each a line: WM_COMMAND's code and
   identifier, WM_VSCROLL's code and position. */
static dword_t __stdcall procedure(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam)
{
    if (message == WM_COMMAND) {
        put("\r\ncommand");
        put_field("code", wparam >> 16);
        put_field("id", wparam & 0xFFFF);
    }
    /* The halves are swapped against WM_COMMAND: here the code is the low word. */
    if (message == WM_VSCROLL) {
        put("\r\nscroll");
        put_field("code", wparam & 0xFFFF);
        put_field("pos", wparam >> 16);
    }
    /* The logged messages get the default handling too, which also answers WM_NCCREATE so that
       creation can succeed. */
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

static void pump(void)
{
    MSG msg;
    /* Window 0 means any window of this thread and 1 removes the message; the loop ends on an
       empty queue instead of waiting. */
    while (PeekMessageA(&msg, 0, 0, 0, 1)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

/* A left click at the window's point, which is also the screen's. */
static void click(int x, int y)
{
    SetCursorPos(x, y);
    /* 2 presses and 4 releases the left button where the cursor stands; without the move flag the
       zero dx and dy shift nothing. */
    mouse_event(2, 0, 0, 0, 0);
    mouse_event(4, 0, 0, 0, 0);
    pump();
}

static HANDLE make(const char* class_name, const char* text, dword_t style, long x, long y, long w, long h,
                   dword_t id)
{
    /* For a child the menu argument is the identifier that WM_COMMAND reports. The icon and bitmap
       controls load their images from the given module. */
    HANDLE made = CreateWindowExA(0, class_name, text, CHILD | style, x, y, w, h, parent, (HANDLE)id,
                                  GetModuleHandleA(0), 0);
    long rect[4] = {0, 0, 0, 0};
    int i;
    /* Screen coordinates as left, top, right, bottom: the OK button at 10, 10 sized 80 x 24 gives
       Ah, Ah, 5Ah, 22h. The zeros stay if creation failed. */
    GetWindowRect(made, rect);
    line("rect");
    put_field("id", id);
    for (i = 0; i < 4; ++i)
        put_field("r", (dword_t)rect[i]);
    return made;
}

void entry(void)
{
    WNDCLASSA record = {0, procedure, 0, 0, 0, 0, 0, 0, 0, "C1"};
    HANDLE check, radio1, radio2, edit, list, bar, dc, memory, section;
    /* A BITMAPINFOHEADER as ten dwords: the negative height puts the top row first, and the fourth
       dword packs 1 plane with 32 bits per pixel. */
    dword_t info[10] = {40, WIDTH, (dword_t)-HEIGHT, 1 | 32 << 16, 0, 0, 0, 0, 0, 0};
    void* bits = 0;
    char got[32];
    /* The presets show up in the report if EM_GETSEL leaves them unwritten. */
    dword_t from = 0xEEEE, to = 0xEEEE;
    if (!GetDesktopWindow()) {
        line("nodesktop");
        write_report("C:\\C1.TXT");
        ExitProcess(0);
    }
    RegisterClassA(&record);
    parent = CreateWindowExA(0, "C1", "C1", 0x90000000, 0, 0, WIDTH, HEIGHT, 0, 0, 0, 0);
    make("Button", "OK", 1, 10, 10, 80, 24, 1);
    check = make("Button", "Check", 3, 10, 44, 120, 20, 2);
    /* 0x20000 is WS_GROUP: it opens the group of the two automatic radio buttons, in which
       checking one clears the other. */
    radio1 = make("Button", "One", 0x20009, 10, 68, 120, 20, 3);
    radio2 = make("Button", "Two", 9, 10, 92, 120, 20, 4);
    make("Static", "Label", 0, 10, 120, 120, 16, 5);
    /* For these two styles the text names a resource, and the image sets the size in place of 0 x
       0, so the rectangle shows whether it loaded. */
    make("Static", "C1ICON", 3, 10, 140, 0, 0, 6);
    make("Static", "C1BMP", 14, 60, 140, 0, 0, 7);
    edit = make("Edit", "Edit", 0x800000, 150, 10, 150, 22, 8);
    /* The 1 is LBS_NOTIFY, without which the parent would hear nothing of a selection; 0x800000 is
       the border. */
    list = make("ListBox", "", 0x800001, 150, 40, 120, 60, 9);
    bar = make("ScrollBar", "", 1, 300, 40, 16, 120, 10);
    SendMessageA(make("msctls_progress32", "", 0x800000, 10, 200, 204, 20, 11), PBM_SETPOS, 50, 0);
    SendMessageA(list, LB_ADDSTRING, 0, (dword_t) "Alpha");
    SendMessageA(list, LB_ADDSTRING, 0, (dword_t) "Beta");
    SendMessageA(list, LB_ADDSTRING, 0, (dword_t) "Gamma");
    /* The range comes first because a position is held to the range in force. */
    SendMessageA(bar, SBM_SETRANGE, 0, 100);
    SendMessageA(bar, SBM_SETPOS, 30, 1);
    pump();

    line("clicks");
    /* Notifications start lines of their own, so a field put after a click ends up behind the last
       of them. */
    click(15, 54);
    put_field("check", SendMessageA(check, BM_GETCHECK, 0, 0));
    click(15, 78);
    click(15, 102);
    put_field("one", SendMessageA(radio1, BM_GETCHECK, 0, 0));
    put_field("two", SendMessageA(radio2, BM_GETCHECK, 0, 0));
    line("list");
    /* Inside the border the rows start at 41, so the two clicks are 9 and 24 pixels down: items 0
       and 1 for rows 13 to 24 pixels high. */
    click(200, 50);
    put_field("first", SendMessageA(list, LB_GETCURSEL, 0, 0));
    click(200, 65);
    put_field("second", SendMessageA(list, LB_GETCURSEL, 0, 0));
    line("bar");
    /* The bar spans 40 to 160, which puts 155 in its lower arrow. */
    click(308, 155);
    line("keys");
    SetFocus(edit);
    /* End moves the caret behind the text first, so that the "!" is appended. */
    PostMessageA(edit, WM_KEYDOWN, 0x23, 0x014F0001); /* VK_END */
    PostMessageA(edit, WM_CHAR, '!', 0x00020001);
    pump();
    put_field("text", SendMessageA(edit, WM_GETTEXT, sizeof got, (dword_t)got));
    /* Behind the four letters of "Edit" this is the "!", 21h. */
    put_field("last", (unsigned char)got[4]);
    /* Shift held through the key table: Left selects the "!". */
    PostMessageA(edit, WM_KEYDOWN, 0x10, 0x002A0001);
    PostMessageA(edit, WM_KEYDOWN, 0x25, 0x014B0001);
    PostMessageA(edit, WM_KEYUP, 0x10, 0xC02A0001);
    pump();
    /* With the caret moved from 5 back to 4 the selection reads 4 to 5, start before end. */
    SendMessageA(edit, EM_GETSEL, (dword_t)&from, (dword_t)&to);
    put_field("from", from);
    put_field("to", to);
    write_report("C:\\C1.TXT");

    dc = GetWindowDC(parent);
    memory = CreateCompatibleDC(dc);
    section = CreateDIBSection(memory, info, 0, &bits, 0, 0);
    SelectObject(memory, section);
    BitBlt(memory, 0, 0, WIDTH, HEIGHT, dc, 0, 0, 0x00CC0020);
    ReleaseDC(parent, dc);
    {
        void* file = CreateFileA("C:\\C1.RAW", 0x40000000, 0, 0, 2, 0x80, 0);
        dword_t written = 0;
        /* 32-bit rows need no padding, so the 480000 bytes are one continuous block. */
        WriteFile(file, bits, WIDTH * HEIGHT * 4, &written, 0);
        CloseHandle(file);
    }
    DeleteDC(memory);
    ExitProcess(0);
}
