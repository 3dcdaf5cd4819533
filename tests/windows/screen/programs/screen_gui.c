/* A window on the Windows screen: a 320 x 240 overlapped window of a class
   with a red brush, a child of a class with a green brush, and a blue
   rectangle that WM_PAINT fills. After the first paint it writes
   C:\READY.TXT: the screen position and size of its client area and of the
   child's ("x y w h" each, decimal). C:\SCREEN.LOG gets a line
   "M window message wparam lparam" (hex; window 0 the top one, 1 the child)
   for every mouse button, mouse move, key and character message; Escape
   ends the program. A system without a desktop window logs "nodesktop". */
#include "tests/windows/user/programs/window_types.h"

/* Creates a top window and a child whose classes share one window procedure, then pumps messages
   until WM_QUIT arrives. The procedure logs input for either window, and the first WM_PAINT of the
   top one writes the geometry file. It tells the windows apart by the globals top and child, which
   stay null until each CreateWindowExA returns; painting comes through the message loop, when both
   are set. The log is opened first, so it is ready for every message. */
typedef struct {
    long left, top, right, bottom;
} RECT;
typedef struct {
    long x, y;
} POINT;
/* BeginPaint fills this record, so it must keep the full Win32 size of 64 bytes: 4 + 4 + 16 + 8 +
   32. */
typedef struct {
    HANDLE hdc;
    DWORD erase;
    RECT paint;
    DWORD restore, inc_update, reserved[8];
} PAINTSTRUCT;
IMPORT HANDLE __stdcall BeginPaint(HANDLE hwnd, PAINTSTRUCT* paint);
IMPORT DWORD __stdcall ClientToScreen(HANDLE hwnd, POINT* point);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall DispatchMessageA(const MSG* message);
IMPORT DWORD __stdcall EndPaint(HANDLE hwnd, const PAINTSTRUCT* paint);
IMPORT DWORD __stdcall FillRect(HANDLE dc, const RECT* rect, HANDLE brush);
IMPORT DWORD __stdcall GetClientRect(HANDLE hwnd, RECT* rect);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT DWORD __stdcall GetMessageA(MSG* message, HANDLE hwnd, DWORD first, DWORD last);
IMPORT void __stdcall PostQuitMessage(long code);
IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall SetFocus(HANDLE hwnd);
IMPORT DWORD __stdcall TranslateMessage(const MSG* message);
IMPORT HANDLE __stdcall CreateSolidBrush(DWORD color);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WS_CHILD 0x40000000
#define WS_VISIBLE 0x10000000
#define WS_OVERLAPPEDWINDOW 0x00CF0000

static HANDLE log_file, top, child, blue;
static int painted;

/* Returns the place after the last character and writes no terminating zero; callers take the
   length from the difference of the pointers. */
static char* put_text(char* at, const char* text)
{
    while (*text)
        *at++ = *text++;
    return at;
}

static char* put_number(char* at, DWORD value, unsigned base)
{
    char digits[12];
    int count = 0;
    /* Digits come out lowest first and are then copied backwards: 320 in base 10 is stored as 0,
       2, 3 and written as "320". The loop runs at least once, so zero gives "0". */
    do {
        digits[count++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value);
    while (count)
        *at++ = digits[--count];
    return at;
}

static void write_text(HANDLE file, const char* text, DWORD size)
{
    DWORD written;
    WriteFile(file, text, size, &written, 0);
}

/* Opens for writing without sharing; creation mode 2 (CREATE_ALWAYS) empties a file left from
   before. */
static HANDLE create_file(const char* name) { return CreateFileA(name, 0x40000000, 0, 0, 2, 0x80, 0); }

static char* put_area(char* at, HANDLE hwnd)
{
    RECT client;
    POINT origin = {0, 0};
    GetClientRect(hwnd, &client);
    ClientToScreen(hwnd, &origin);
    /* A client rectangle starts at 0, 0, so its right and bottom are the width and height. */
    const DWORD values[4] = {origin.x, origin.y, client.right, client.bottom};
    for (int i = 0; i < 4; ++i) {
        at = put_number(at, values[i], 10);
        *at++ = ' ';
    }
    return at;
}

static void write_ready(void)
{
    /* The inner call runs first, so the top window's four numbers precede the child's. Eight
       numbers of up to ten digits, each with a space, and the newline take at most 89 bytes. */
    char text[96], *at = put_area(put_area(text, top), child);
    *at++ = '\n';
    HANDLE file = create_file("C:\\READY.TXT");
    write_text(file, text, (DWORD)(at - text));
    CloseHandle(file);
}

static void log_message(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    /* The comparison yields 1 for the child and 0 for any other window, which is the first number
       of the line. */
    const DWORD values[4] = {hwnd == child, message, wparam, lparam};
    char line[64], *at = put_text(line, "M");
    for (int i = 0; i < 4; ++i) {
        *at++ = ' ';
        at = put_number(at, values[i], 16);
    }
    *at++ = '\n';
    write_text(log_file, line, (DWORD)(at - line));
}

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    /* 0x100 to 0x102 are key down, key up and character; 0x200 to 0x202 are mouse move, left
       button down and left button up. */
    if ((message >= 0x100 && message <= 0x102) || (message >= 0x200 && message <= 0x202))
        log_message(hwnd, message, wparam, lparam);
    if (message == 0x100 && wparam == 0x1B)
        PostQuitMessage(0);
    if (message == 0x0F && hwnd == top) {
        PAINTSTRUCT paint;
        /* BeginPaint has the background erased with the class brush and validates the update
           region; without it WM_PAINT would keep coming. */
        HANDLE dc = BeginPaint(hwnd, &paint);
        const RECT area = {20, 20, 120, 100};
        FillRect(dc, &area, blue);
        EndPaint(hwnd, &paint);
        /* The old value is tested, so only the first paint writes the file. */
        if (!painted++)
            write_ready();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void entry(void)
{
    log_file = create_file("C:\\SCREEN.LOG");
    if (!GetDesktopWindow()) {
        write_text(log_file, "nodesktop\n", 10);
        CloseHandle(log_file);
        ExitProcess(0);
    }
    /* A COLORREF holds red in its low byte: 0xFF0000 is blue here, and 0x0000FF below is red. */
    blue = CreateSolidBrush(0xFF0000);
    WNDCLASSA top_class = {0, procedure, 0, 0, 0, 0, 0, CreateSolidBrush(0x0000FF), 0, "ScreenTop"};
    WNDCLASSA child_class = {0, procedure, 0, 0, 0, 0, 0, CreateSolidBrush(0x00FF00), 0, "ScreenChild"};
    RegisterClassA(&top_class);
    RegisterClassA(&child_class);
    top = CreateWindowExA(0, "ScreenTop", "Screen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 320, 240, 0, 0, 0, 0);
    /* The position counts from the parent's client area, so the child covers x 200 to 279, clear
       of the blue rectangle that ends at 120. */
    child = CreateWindowExA(0, "ScreenChild", "", WS_CHILD | WS_VISIBLE, 200, 20, 80, 60, top, 0, 0, 0);
    SetFocus(top);
    MSG message;
    while (GetMessageA(&message, 0, 0, 0)) {
        /* Posts the WM_CHAR that follows a key press; without it no 0x102 line would be logged. */
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    CloseHandle(log_file);
    ExitProcess(0);
}
