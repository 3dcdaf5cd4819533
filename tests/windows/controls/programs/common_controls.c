/* The second controls from a DIALOGEX template through DialogBoxParamA,
   driven as a user would, one step for each tick of a 200 ms timer: a
   click opens the drop-down list and posted Down and Enter pick its first
   item; a click right of the trackbar's thumb pages; a click picks the
   second tab; a click picks the list view's third row and a posted Down
   the fourth. The parent's notifications and the answers go to C:\C2.TXT,
   the dialog's pixels to C:\C2.RAW (its size in the last line). Then a
   second thread answers the open and save dialogs over C:\SAVE as a user
   would: it finds each by its caption, clicks a row or types a name,
   clicks OK, and answers the "Save As" question No, then Yes. The paths,
   their offsets and the name remembered for .SAV go to C:\C2OFN.TXT. A
   system without a desktop window writes "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT int __stdcall DialogBoxParamA(HANDLE instance, const char* name, HANDLE owner, WNDPROC procedure,
                                     DWORD parameter);
IMPORT int __stdcall EndDialog(HANDLE hwnd, int result);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT HANDLE __stdcall GetDlgItem(HANDLE hwnd, int id);
IMPORT DWORD __stdcall GetDlgItemTextA(HANDLE hwnd, int id, char* text, int size);
IMPORT HANDLE __stdcall GetFocus(void);
IMPORT HANDLE __stdcall FindWindowA(const char* class_name, const char* name);
IMPORT DWORD __stdcall PostMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendDlgItemMessageA(HANDLE hwnd, int id, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SetTimer(HANDLE hwnd, DWORD id, DWORD elapse, void* procedure);
IMPORT DWORD __stdcall KillTimer(HANDLE hwnd, DWORD id);
IMPORT int __stdcall SetWindowTextA(HANDLE hwnd, const char* text);
IMPORT void __stdcall mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, DWORD extra);
IMPORT int __stdcall GetWindowRect(HANDLE hwnd, long* rect);
IMPORT int __stdcall ClientToScreen(HANDLE hwnd, long* point);
IMPORT HANDLE __stdcall GetWindowDC(HANDLE hwnd);
IMPORT int __stdcall ReleaseDC(HANDLE hwnd, HANDLE hdc);
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE hdc);
IMPORT HANDLE __stdcall CreateDIBSection(HANDLE hdc, const void* info, DWORD usage, void** bits, HANDLE section,
                                         DWORD offset);
IMPORT HANDLE __stdcall SelectObject(HANDLE hdc, HANDLE object);
IMPORT int __stdcall BitBlt(HANDLE hdc, int x, int y, int w, int h, HANDLE source, int sx, int sy, DWORD rop);
IMPORT int __stdcall DeleteDC(HANDLE hdc);
IMPORT int __stdcall GetOpenFileNameA(void* ofn);
IMPORT int __stdcall GetSaveFileNameA(void* ofn);
IMPORT long __stdcall RegOpenKeyExA(HANDLE key, const char* name, DWORD options, DWORD access, HANDLE* opened);
IMPORT long __stdcall RegQueryValueExA(HANDLE key, const char* name, DWORD* reserved, DWORD* type, void* data,
                                       DWORD* size);
IMPORT long __stdcall RegCloseKey(HANDLE key);
IMPORT int __stdcall CreateDirectoryA(const char* name, void* security);
IMPORT HANDLE __stdcall CreateThread(void* security, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE object, DWORD milliseconds);
IMPORT void __stdcall Sleep(DWORD milliseconds);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_KEYDOWN 0x100
#define WM_INITDIALOG 0x110
#define WM_COMMAND 0x111
#define WM_TIMER 0x113
#define WM_HSCROLL 0x114
#define WM_NOTIFY 0x4E
#define CB_ADDSTRING 0x143
#define CB_GETCURSEL 0x147
#define TBM_GETPOS 0x400
#define TBM_SETRANGE 0x406
#define TCM_INSERTITEMA 0x1307
#define TCM_GETCURSEL 0x130B
#define LVM_INSERTITEMA 0x1007
#define LVM_GETNEXTITEM 0x100C
#define LVM_HITTEST 0x1012
#define LVM_INSERTCOLUMNA 0x101B
#define LVN_ITEMCHANGED ((DWORD)-101)
#define TCN_SELCHANGE ((DWORD)-551)
#define TCN_SELCHANGING ((DWORD)-552)

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

/* A left click at a point of the 640 x 480 screen, the pointer moved by each
   button event itself: SetCursorPos leaves the host's pointer to a host job
   while the other threads run on, and a frame in between takes the cursor
   back to where the host's pointer was. */
static void click_at(long x, long y)
{
    const DWORD dx = (DWORD)((x * 65535 + 639) / 640), dy = (DWORD)((y * 65535 + 479) / 480);
    mouse_event(0x8001 | 2, dx, dy, 0, 0);
    mouse_event(0x8001 | 4, dx, dy, 0, 0);
}

/* A click at the window's point (dx, dy); dx < 0 counts from its right. */
static void click(HANDLE hwnd, long dx, long dy)
{
    long rect[4];
    GetWindowRect(hwnd, rect);
    click_at(dx < 0 ? rect[2] + dx : rect[0] + dx, rect[1] + dy);
}

/* A click in a list view's row, found by hit testing down its client
   area at x 20: the row's third line. */
static void click_row(HANDLE list, int row)
{
    long point[2];
    for (long y = 0; y < 400; ++y) {
        long test[4] = {20, y, 0, -1};
        if ((int)SendMessageA(list, LVM_HITTEST, 0, (DWORD)test) == row) {
            point[0] = 20;
            point[1] = y + 2;
            ClientToScreen(list, point);
            click_at(point[0], point[1]);
            return;
        }
    }
}

/* The dialog's pixels, top-down 32-bit rows, to C:\C2.RAW. */
static void capture(HANDLE hwnd)
{
    long rect[4];
    GetWindowRect(hwnd, rect);
    const long width = rect[2] - rect[0], height = rect[3] - rect[1];
    DWORD info[10] = {40, (DWORD)width, (DWORD)-height, 1 | 32 << 16, 0, 0, 0, 0, 0, 0};
    void* bits = 0;
    HANDLE dc = GetWindowDC(hwnd), memory = CreateCompatibleDC(dc);
    SelectObject(memory, CreateDIBSection(memory, info, 0, &bits, 0, 0));
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, 0x00CC0020);
    ReleaseDC(hwnd, dc);
    void* file = CreateFileA("C:\\C2.RAW", 0x40000000, 0, 0, 2, 0x80, 0);
    DWORD written = 0;
    WriteFile(file, bits, (DWORD)(width * height * 4), &written, 0);
    CloseHandle(file);
    DeleteDC(memory);
    line("capture");
    put_field("width", (DWORD)width);
    put_field("height", (DWORD)height);
}

static void fill(HANDLE hwnd)
{
    static const char* const colours[] = {"Red", "Green", "Blue"};
    static const char* const rows[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
    for (int k = 0; k < 3; ++k)
        SendDlgItemMessageA(hwnd, 10, CB_ADDSTRING, 0, (DWORD)colours[k]);
    SendDlgItemMessageA(hwnd, 11, TBM_SETRANGE, 1, 10 << 16);
    for (int k = 0; k < 2; ++k) {
        DWORD tab[7] = {1, 0, 0, (DWORD)(k ? "Two" : "One"), 0, 0, 0};
        SendDlgItemMessageA(hwnd, 12, TCM_INSERTITEMA, (DWORD)k, (DWORD)tab);
    }
    DWORD column[6] = {7, 0, 150, (DWORD) "Name", 0, 0};
    SendDlgItemMessageA(hwnd, 13, LVM_INSERTCOLUMNA, 0, (DWORD)column);
    for (int k = 0; k < 5; ++k) {
        DWORD item[9] = {1, (DWORD)k, 0, 0, 0, (DWORD)rows[k], 0, 0, 0};
        SendDlgItemMessageA(hwnd, 13, LVM_INSERTITEMA, 0, (DWORD)item);
    }
}

static DWORD step;

static DWORD __stdcall dialog(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message == WM_INITDIALOG) {
        fill(hwnd);
        SetTimer(hwnd, 1, 200, 0);
        return 1;
    }
    if (message == WM_COMMAND) {
        line("command");
        put_field("code", wparam >> 16);
        put_field("id", wparam & 0xFFFF);
        return 1;
    }
    if (message == WM_HSCROLL) {
        line("scroll");
        put_field("code", wparam & 0xFFFF);
        return 1;
    }
    if (message == WM_NOTIFY) {
        const DWORD* header = (const DWORD*)lparam;
        if (header[2] == LVN_ITEMCHANGED && (header[5] & 2)) {
            line("itemchanged");
            put_field("item", header[3]);
            put_field("state", header[5]);
        } else if (header[2] == TCN_SELCHANGING || header[2] == TCN_SELCHANGE) {
            line("tab");
            put_field("code", header[2]);
        }
        return 0;
    }
    if (message != WM_TIMER)
        return 0;
    switch (step++) {
    case 0:
        line("combo");
        click(GetDlgItem(hwnd, 10), 20, 8);
        break;
    case 1:
        line("keys");
        PostMessageA(GetFocus(), WM_KEYDOWN, 0x28, 0x01500001);
        PostMessageA(GetFocus(), WM_KEYDOWN, 0x0D, 0x001C0001);
        break;
    case 2:
        line("trackbar");
        put_field("cursel", SendDlgItemMessageA(hwnd, 10, CB_GETCURSEL, 0, 0));
        click(GetDlgItem(hwnd, 11), -20, 12);
        break;
    case 3:
        line("tabs");
        put_field("pos", SendDlgItemMessageA(hwnd, 11, TBM_GETPOS, 0, 0));
        click(GetDlgItem(hwnd, 12), 70, 8);
        break;
    case 4:
        line("list");
        put_field("tab", SendDlgItemMessageA(hwnd, 12, TCM_GETCURSEL, 0, 0));
        click_row(GetDlgItem(hwnd, 13), 2);
        break;
    case 5:
        line("down");
        put_field("selected", SendDlgItemMessageA(hwnd, 13, LVM_GETNEXTITEM, (DWORD)-1, 2));
        PostMessageA(GetFocus(), WM_KEYDOWN, 0x28, 0x01500001);
        break;
    default:
        line("end");
        put_field("selected", SendDlgItemMessageA(hwnd, 13, LVM_GETNEXTITEM, (DWORD)-1, 2));
        KillTimer(hwnd, 1);
        capture(hwnd);
        EndDialog(hwnd, 5);
    }
    return 1;
}

/* The answering thread's notes, read once it has ended. */
static char notes[512];
static int notes_length;

static void note(const char* s)
{
    while (*s && notes_length < (int)sizeof notes - 1)
        notes[notes_length++] = *s++;
}

/* The top-level dialog of the caption, waited for up to 5 s; with `gone`
   the wait is for it to go. */
static HANDLE wait_for(const char* caption, int gone)
{
    for (int tries = 0; tries < 500; ++tries) {
        HANDLE found = FindWindowA(0, caption);
        if (gone ? found == 0 : found != 0)
            return found;
        Sleep(10);
    }
    note(" timeout:");
    note(caption);
    return 0;
}

/* The "Save As" question: its text noted, the answer clicked. */
static void answer_question(int button)
{
    char text[128];
    HANDLE box = wait_for("Save As", 0);
    if (!box)
        return;
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    note(" ");
    note(text);
    click(GetDlgItem(box, button), 20, 10);
    wait_for("Save As", 1);
    /* Past the double-click time: the next click on OK is a click again. */
    Sleep(600);
}

/* A list view's row clicked from this thread, then asked for until the
   dialog's thread shows it selected, up to 5 s. The press and release were
   queued before the question, so once the answer is the row that thread
   has taken the press, and it takes the release before it next waits. A
   press on OK queued while the list view still held the capture from the
   row would go to the list view. */
static void click_row_and_wait(HANDLE list, int row)
{
    click_row(list, row);
    for (int tries = 0; tries < 500; ++tries) {
        if ((int)SendMessageA(list, LVM_GETNEXTITEM, (DWORD)-1, 2) == row)
            return;
        Sleep(10);
    }
    note(" timeout:row");
}

static DWORD __stdcall answer(void* unused)
{
    (void)unused;
    HANDLE open = wait_for("Open File", 0);
    if (open) {
        click_row_and_wait(GetDlgItem(open, 21), 1);
        click(GetDlgItem(open, 1), 20, 10);
    }
    wait_for("Open File", 1);
    HANDLE save = wait_for("Save File", 0);
    if (save) {
        SetWindowTextA(GetDlgItem(save, 22), "game1");
        click(GetDlgItem(save, 1), 20, 10);
        answer_question(7);
        click(GetDlgItem(save, 1), 20, 10);
        answer_question(6);
    }
    return 0;
}

static void touch(const char* path)
{
    void* file = CreateFileA(path, 0x40000000, 0, 0, 2, 0x80, 0);
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, 0);
    CloseHandle(file);
}

/* GetOpenFileNameA or GetSaveFileNameA over C:\SAVE: the result, the path
   and its file name and extension offsets. */
static void choose(const char* name, int save)
{
    static const char filter[] = "Saved games\0*.SAV\0";
    char file[260] = "";
    DWORD ofn[19] = {76};
    ofn[3] = (DWORD)filter;
    ofn[7] = (DWORD)file;
    ofn[8] = sizeof file;
    ofn[11] = (DWORD) "C:\\SAVE";
    line(name);
    put_field("result", (DWORD)(save ? GetSaveFileNameA(ofn) : GetOpenFileNameA(ofn)));
    put(" ");
    put(file);
    put_field("offset", ofn[14] & 0xFFFF);
    put_field("extension", ofn[14] >> 16);
}

void entry(void)
{
    if (!GetDesktopWindow()) {
        line("nodesktop");
        write_report("C:\\C2.TXT");
        ExitProcess(0);
    }
    const int result = DialogBoxParamA(GetModuleHandleA(0), (const char*)100, 0, dialog, 0);
    line("result");
    put_field("value", (DWORD)result);
    write_report("C:\\C2.TXT");

    length = 0;
    CreateDirectoryA("C:\\SAVE", 0);
    touch("C:\\SAVE\\GAME1.SAV");
    touch("C:\\SAVE\\GAME2.SAV");
    DWORD id;
    HANDLE answerer = CreateThread(0, 0, answer, 0, 0, &id);
    choose("open", 0);
    choose("save", 1);
    WaitForSingleObject(answerer, 0xFFFFFFFF);
    line("answers");
    put(notes);
    HANDLE key = 0;
    char remembered[64] = "";
    DWORD size = sizeof remembered;
    line("remembered");
    put_field("open", (DWORD)RegOpenKeyExA((HANDLE)0x80000002, "Software\\VELMOX\\SaveOpen\\.SAV", 0, 1, &key));
    put_field("query", (DWORD)RegQueryValueExA(key, "Filename", 0, 0, remembered, &size));
    put(" ");
    put(remembered);
    RegCloseKey(key);
    write_report("C:\\C2OFN.TXT");
    ExitProcess(0);
}
