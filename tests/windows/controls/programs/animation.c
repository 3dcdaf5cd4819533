/* The animation control and some window-manager and GDI rows on a shown
   400 x 300 popup. Each line of C:\C3.TXT is a name and its " name=hex"
   fields:
     animate  ACM_OPENA, ACM_PLAY, ACM_STOP and ACM_OPENW on SysAnimate32,
              and the notifications its parent got from it;
     props    SetPropA, GetPropA, RemovePropA by name and by atom;
     messages RegisterWindowMessageA of a name twice and of another;
     defer    two children moved by DeferWindowPos, unmoved before
              EndDeferWindowPos, then their rectangles;
     scroll   the six scroll-bar rows on a child with both bars;
     palette  the palette rows with an 8-bit DIB section selected, its
              colour table after RealizePalette;
     caps     GetDeviceCaps of the window's DC, of the memory DC and of 0.
   The window's pixels, 400 x 300 top-down 32-bit rows, go to C:\C3_0.RAW
   once painted, C:\C3_1.RAW after the ACM_ messages and C:\C3_2.RAW after
   the push button took the focus. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

/* Shows a popup holding an animation control and a push button, calls window-manager and GDI
   functions against it and reports what they returned. Each group of calls starts a report line
   and appends its fields to one shared buffer, which entry writes out at the end. The groups run
   in a fixed order between three pixel captures, and the message queue is emptied before each
   capture so that pending paints are in the picture. The window procedure runs alongside and
   counts the animation control's notifications for the first group. */
IMPORT dword_t __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(dword_t exstyle, const char* class_name, const char* name, dword_t style,
                                        long x, long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT dword_t __stdcall DefWindowProcA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall SendMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall PeekMessageA(MSG* msg, HANDLE hwnd, dword_t first, dword_t last, dword_t remove);
IMPORT dword_t __stdcall TranslateMessage(const MSG* msg);
IMPORT dword_t __stdcall DispatchMessageA(const MSG* msg);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT HANDLE __stdcall SetFocus(HANDLE hwnd);
IMPORT int __stdcall GetWindowRect(HANDLE hwnd, long* rect);
IMPORT dword_t __stdcall GetWindowLongA(HANDLE hwnd, int index);
IMPORT HANDLE __stdcall GetWindowDC(HANDLE hwnd);
IMPORT int __stdcall ReleaseDC(HANDLE hwnd, HANDLE hdc);
IMPORT int __stdcall SetPropA(HANDLE hwnd, const char* name, dword_t value);
IMPORT dword_t __stdcall GetPropA(HANDLE hwnd, const char* name);
IMPORT dword_t __stdcall RemovePropA(HANDLE hwnd, const char* name);
IMPORT dword_t __stdcall RegisterWindowMessageA(const char* name);
IMPORT HANDLE __stdcall BeginDeferWindowPos(int count);
IMPORT HANDLE __stdcall DeferWindowPos(HANDLE list, HANDLE hwnd, HANDLE after, int x, int y, int w, int h,
                                       dword_t flags);
IMPORT int __stdcall EndDeferWindowPos(HANDLE list);
IMPORT int __stdcall GetScrollPos(HANDLE hwnd, int bar);
IMPORT int __stdcall GetScrollRange(HANDLE hwnd, int bar, long* low, long* high);
IMPORT int __stdcall SetScrollPos(HANDLE hwnd, int bar, int pos, int redraw);
IMPORT int __stdcall SetScrollRange(HANDLE hwnd, int bar, int low, int high, int redraw);
IMPORT int __stdcall ShowScrollBar(HANDLE hwnd, int bar, int show);
IMPORT int __stdcall EnableScrollBar(HANDLE hwnd, int bar, dword_t arrows);
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE hdc);
IMPORT HANDLE __stdcall CreateDIBSection(HANDLE hdc, const void* info, dword_t usage, void** bits, HANDLE section,
                                         dword_t offset);
IMPORT HANDLE __stdcall SelectObject(HANDLE hdc, HANDLE object);
IMPORT int __stdcall BitBlt(HANDLE hdc, int x, int y, int w, int h, HANDLE source, int sx, int sy, dword_t rop);
IMPORT int __stdcall DeleteDC(HANDLE hdc);
IMPORT HANDLE __stdcall CreatePalette(const void* palette);
IMPORT dword_t __stdcall GetPaletteEntries(HANDLE palette, dword_t first, dword_t count, dword_t* entries);
IMPORT dword_t __stdcall SetPaletteEntries(HANDLE palette, dword_t first, dword_t count, const dword_t* entries);
IMPORT int __stdcall AnimatePalette(HANDLE palette, dword_t first, dword_t count, const dword_t* entries);
IMPORT dword_t __stdcall GetNearestPaletteIndex(HANDLE palette, dword_t color);
IMPORT HANDLE __stdcall SelectPalette(HANDLE hdc, HANDLE palette, int background);
IMPORT dword_t __stdcall RealizePalette(HANDLE hdc);
IMPORT dword_t __stdcall GetDIBColorTable(HANDLE hdc, dword_t first, dword_t count, dword_t* table);
IMPORT int __stdcall GetDeviceCaps(HANDLE hdc, int index);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT dword_t __stdcall GetLastError(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_COMMAND 0x111
#define WM_NOTIFY 0x4E
#define ACM_OPENA 0x464
#define ACM_PLAY 0x465
#define ACM_STOP 0x466
#define ACM_OPENW 0x467
#define CHILD 0x50000000
#define WIDTH 400
#define HEIGHT 300

/* Stays 0 until entry has the handle back from CreateWindowExA, so a WM_COMMAND the control sends
   while being created is not matched by handle. */
static HANDLE animation;
/* A running total that is not reset, so it includes notifications that arrive before the first
   ACM_ message. */
static dword_t notes;

/* Counts what the animation control tells its parent. */
static dword_t __stdcall procedure(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam)
{
    /* WM_COMMAND carries the sender's handle in lparam, while WM_NOTIFY carries the control's id
       in wparam. The 1 must match the id given to the control in entry; the other children use 2
       to 5. */
    if ((message == WM_COMMAND && (HANDLE)lparam == animation) || (message == WM_NOTIFY && (wparam & 0xFFFF) == 1))
        ++notes;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static void line(const char* name)
{
    /* The break goes before a line and only when the buffer already holds text, so the report
       neither starts nor ends with an empty line. */
    if (length)
        put("\r\n");
    put(name);
}

static void pump(void)
{
    MSG msg;
    /* The final 1 removes each message; without it the same one would be seen again and again.
       PeekMessageA does not wait, so the loop ends as soon as the queue is empty. Window 0 takes
       in all windows of this thread. */
    while (PeekMessageA(&msg, 0, 0, 0, 1)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

static void put_rect(HANDLE window)
{
    /* A failed GetWindowRect is reported as whatever the array then holds, which is why it starts
       at zero. */
    long rect[4] = {0, 0, 0, 0};
    GetWindowRect(window, rect);
    for (int i = 0; i < 4; ++i)
        put_field("r", (dword_t)rect[i]);
}

/* The window's pixels to C:\C3_n.RAW through GetWindowDC and a BitBlt into
   a 32-bit DIB section. */
static void capture(HANDLE window, char n)
{
    /* The negative height makes the rows top-down. At 32 bits a row is 400 * 4 = 1600 bytes and
       needs no padding, so the section can be written to the file as it is. */
    static const dword_t info[10] = {40, WIDTH, (dword_t)-HEIGHT, 1 | 32 << 16, 0, 0, 0, 0, 0, 0};
    /* A writable array, not a pointer to a literal, because the digit at index 6 is replaced
       below. */
    char name[] = "C:\\C3_0.RAW";
    void* bits = 0;
    HANDLE dc = GetWindowDC(window);
    HANDLE memory = CreateCompatibleDC(dc);
    /* The section must be selected before the BitBlt, which then draws straight into the memory
       that bits points to. */
    SelectObject(memory, CreateDIBSection(memory, info, 0, &bits, 0, 0));
    BitBlt(memory, 0, 0, WIDTH, HEIGHT, dc, 0, 0, 0x00CC0020);
    ReleaseDC(window, dc);
    name[6] = n;
    /* Disposition 2, CREATE_ALWAYS, replaces a capture left by an earlier run. */
    void* file = CreateFileA(name, 0x40000000, 0, 0, 2, 0x80, 0);
    dword_t written = 0;
    WriteFile(file, bits, WIDTH * HEIGHT * 4, &written, 0);
    CloseHandle(file);
    DeleteDC(memory);
}

static void animate(void)
{
    static const unsigned short wide_name[] = {'C', ':', '\\', 'C', 'L', 'I', 'P', '.', 'A', 'V', 'I', 0};
    line("animate");
    put_field("open", SendMessageA(animation, ACM_OPENA, 0, (dword_t) "C:\\CLIP.AVI"));
    /* The resource form: the module goes in wparam, and lparam is the id 100 instead of a pointer
       to a path. */
    put_field("resource", SendMessageA(animation, ACM_OPENA, (dword_t)GetModuleHandleA(0), 100));
    /* The low word of lparam is the first frame, 0; the high word, 0xFFFF, means play to the last
       frame. */
    put_field("play", SendMessageA(animation, ACM_PLAY, 0xFFFF, 0xFFFF0000));
    put_field("stop", SendMessageA(animation, ACM_STOP, 0, 0));
    put_field("openw", SendMessageA(animation, ACM_OPENW, 0, (dword_t)wide_name));
    /* Posted notifications reach the window procedure only here, so the count must be read
       afterwards. */
    pump();
    put_field("notes", notes);
}

static void props(HANDLE window)
{
    line("props");
    put_field("set", (dword_t)SetPropA(window, "C3Prop", 0x1234));
    /* Setting a name again replaces its value, so the next read should give 0x5678. */
    put_field("again", (dword_t)SetPropA(window, "C3Prop", 0x5678));
    put_field("get", GetPropA(window, "C3Prop"));
    /* Property names are kept as atoms, which ignore case, so this asks for the same property. */
    put_field("case", GetPropA(window, "c3prop"));
    /* A name whose high word is 0 is taken as an atom and not as a string pointer. "#5" is the
       string form of that same atom, so the next read looks for 0x55. */
    put_field("atom", (dword_t)SetPropA(window, (const char*)5, 0x55));
    put_field("byname", GetPropA(window, "#5"));
    put_field("null", (dword_t)SetPropA(window, 0, 0x66));
    put_field("getnull", GetPropA(window, 0));
    put_field("removenull", RemovePropA(window, 0));
    put_field("remove", RemovePropA(window, "C3Prop"));
    /* The first removal returns the stored value; this second one has nothing left to find. */
    put_field("gone", RemovePropA(window, "C3Prop"));
    put_field("nowindow", GetPropA((HANDLE)0x1234, "C3Prop"));
    /* Read straight after the call on a bad window handle, because another API call could replace
       the error. */
    put_field("error", GetLastError());
}

static void messages(void)
{
    const dword_t first = RegisterWindowMessageA("C3Message");
    const dword_t second = RegisterWindowMessageA("C3Message");
    const dword_t other = RegisterWindowMessageA("c3message");
    line("messages");
    /* The numbers are handed out at run time, so the report holds only how they compare, not the
       values. */
    put_field("same", first == second);
    put_field("high", first >= 0xC000 && first <= 0xFFFF);
    /* The name differs from the first only in case. A 0 here means either that both share a number
       or that the call failed. */
    put_field("other", other != first && other >= 0xC000);
}

static void defer(HANDLE window)
{
    HANDLE one = CreateWindowExA(0, "Static", "One", CHILD, 200, 10, 40, 16, window, (HANDLE)2, 0, 0);
    HANDLE two = CreateWindowExA(0, "Static", "Two", CHILD, 250, 10, 40, 16, window, (HANDLE)3, 0, 0);
    /* Room for two windows, as many as are added, so the list need not grow and its handle can
       stay the same. */
    HANDLE list = BeginDeferWindowPos(2);
    line("defer");
    put_field("kept", DeferWindowPos(list, one, 0, 200, 40, 60, 20, 4) == list); /* SWP_NOZORDER */
    put_field("kept", DeferWindowPos(list, two, 0, 270, 40, 70, 24, 4) == list);
    /* Nothing has moved yet: with the popup borderless at 0, 0 this reads 200, 10, 240, 26. After
       EndDeferWindowPos it should be 200, 40, 260, 60. */
    put_rect(one);
    put_field("end", (dword_t)EndDeferWindowPos(list));
    put_rect(one);
    put_rect(two);
    /* The list was used up by the first call, so this one passes a handle that is no longer valid. */
    put_field("closed", (dword_t)EndDeferWindowPos(list));
    put_field("error", GetLastError());
}

static void scroll(HANDLE window)
{
    /* WS_HSCROLL | WS_VSCROLL */
    HANDLE bars = CreateWindowExA(0, "C3", "", CHILD | 0x300000, 250, 100, 140, 90, window, (HANDLE)4, 0, 0);
    /* Filler values that show in the report if GetScrollRange leaves its outputs unwritten. */
    long low = 0xEEEE, high = 0xEEEE;
    line("scroll");
    /* Bar 1 is the vertical one and bar 0 the horizontal one. */
    put_field("range", (dword_t)SetScrollRange(bars, 1, 10, 60, 1));
    put_field("pos", (dword_t)SetScrollPos(bars, 1, 25, 1));
    put_field("get", (dword_t)GetScrollPos(bars, 1));
    put_field("ranged", (dword_t)GetScrollRange(bars, 1, &low, &high));
    put_field("low", (dword_t)low);
    put_field("high", (dword_t)high);
    /* 3 means both bars to ShowScrollBar and EnableScrollBar, but is not a documented bar for
       SetScrollPos. The two reads that follow show whether either position changed. */
    put_field("both", (dword_t)SetScrollPos(bars, 3, 40, 1));
    put_field("horz", (dword_t)GetScrollPos(bars, 0));
    put_field("vert", (dword_t)GetScrollPos(bars, 1));
    put_field("enable", (dword_t)EnableScrollBar(bars, 1, 3)); /* ESB_DISABLE_BOTH */
    put_field("hide", (dword_t)ShowScrollBar(bars, 0, 0));
    /* Index -16 is the window style. With the horizontal bar hidden, only the vertical bit,
       0x200000, should remain of the mask. */
    put_field("style", GetWindowLongA(bars, -16) & 0x300000);
    put_field("bad", (dword_t)GetScrollPos((HANDLE)0x1234, 1));
    put_field("error", GetLastError());
}

static void palette(HANDLE window)
{
    /* BITMAPINFO of a 16 x 16, 8-bit section with 256 grey entries. */
    static dword_t info[10 + 256] = {40, 16, 16, 1 | 8 << 16, 0, 0, 0, 0, 256, 0};
    /* LOGPALETTE: version 300h, four entries. */
    static const dword_t logical[5] = {0x300 | 4 << 16, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    static const dword_t olive = 0x008080;
    dword_t entries[4] = {0, 0, 0, 0}, table[4] = {0, 0, 0, 0};
    void* bits = 0;
    /* The table starts after the ten header values; entry 128, for example, becomes 0x808080. It
       must be filled before CreateDIBSection reads it. */
    for (int i = 0; i < 256; ++i)
        info[10 + i] = (dword_t)i * 0x010101;
    HANDLE dc = GetWindowDC(window);
    HANDLE memory = CreateCompatibleDC(dc);
    ReleaseDC(window, dc);
    SelectObject(memory, CreateDIBSection(memory, info, 0, &bits, 0, 0));
    HANDLE made = CreatePalette(logical);
    line("palette");
    put_field("made", made != 0);
    put_field("got", GetPaletteEntries(made, 0, 4, entries));
    for (int i = 0; i < 4; ++i)
        put_field("e", entries[i]);
    put_field("set", SetPaletteEntries(made, 1, 1, &olive));
    /* AnimatePalette changes only entries flagged PC_RESERVED. The flag byte is 0 in these
       entries, so entry 3 should stay white. */
    put_field("animate", (dword_t)AnimatePalette(made, 3, 1, &olive));
    put_field("past", (dword_t)AnimatePalette(made, 3, 2, &olive));
    /* Red 240 lies closest to entry 0, red 255, which the changes above did not touch. */
    put_field("nearest", GetNearestPaletteIndex(made, 0x0000F0));
    /* Returns the palette selected before. The new one has to be in the DC before RealizePalette
       can act on it. */
    put_field("before", SelectPalette(memory, made, 0) != 0);
    put_field("realized", RealizePalette(memory));
    put_field("table", GetDIBColorTable(memory, 0, 4, table));
    /* If realizing leaves the section's own table alone, these are the greys 0, 0x010101, 0x020202
       and 0x030303. */
    for (int i = 0; i < 4; ++i)
        put_field("t", table[i]);
    put_field("bad", RealizePalette((HANDLE)0x1234));

    static const int indices[] = {8, 10, 12, 14, 24, 38, 88, 104, 108};
    dc = GetWindowDC(window);
    line("caps");
    /* The 9 here and in the next loop is the length of indices; all three must change together. */
    for (int i = 0; i < 9; ++i)
        put_field("w", (dword_t)GetDeviceCaps(dc, indices[i]));
    /* The memory DC still has the 8-bit section selected, so its answers can differ from the
       window's. */
    for (int i = 0; i < 9; ++i)
        put_field("m", (dword_t)GetDeviceCaps(memory, indices[i]));
    put_field("none", (dword_t)GetDeviceCaps(0, 8));
    ReleaseDC(window, dc);
    DeleteDC(memory);
}

void entry(void)
{
    /* The background brush is 0, so DefWindowProcA erases nothing in windows of this class. */
    WNDCLASSA record = {0, procedure, 0, 0, 0, 0, 0, 0, 0, "C3"};
    if (!GetDesktopWindow()) {
        line("nodesktop");
        write_report("C:\\C3.TXT");
        ExitProcess(0);
    }
    RegisterClassA(&record);
    /* WS_POPUP and WS_VISIBLE without a border: at 0, 0 the children's positions are also their
       screen coordinates. */
    HANDLE parent = CreateWindowExA(0, "C3", "C3", 0x90000000, 0, 0, WIDTH, HEIGHT, 0, 0, 0, 0);
    /* ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY */
    animation = CreateWindowExA(0, "SysAnimate32", "", CHILD | 7, 10, 10, 120, 80, parent, (HANDLE)1, 0, 0);
    HANDLE button = CreateWindowExA(0, "Button", "Focus", CHILD, 10, 200, 100, 30, parent, (HANDLE)5, 0, 0);
    pump();
    capture(parent, '0');
    animate();
    capture(parent, '1');
    props(parent);
    messages();
    /* The children made here and in scroll are not destroyed, so they belong to the last capture
       too. */
    defer(parent);
    scroll(parent);
    palette(parent);
    SetFocus(button);
    /* Lets the button repaint with the focus before the capture. */
    pump();
    capture(parent, '2');
    write_report("C:\\C3.TXT");
    ExitProcess(0);
}
