/* A modeless property sheet of two pages whose templates come from hooks_and_sheet.rc
   through LockResource, each page with a callback. The program shows the
   sheet, writes where its tab control, edit controls and OK button are to
   C:\READY.TXT, and runs GetMessageA/IsDialogMessageA until the sheet has
   no current page: the test's pointer clicks the second tab, takes a
   frame, then clicks OK. C:\W6SHEET.TXT logs the notifications and
   callbacks in order, then whether the sheet is gone after one more
   retrieval; a system without a desktop window writes "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT dword_t __stdcall GetMessageA(MSG* msg, HANDLE hwnd, dword_t first, dword_t last);
IMPORT dword_t __stdcall PeekMessageA(MSG* msg, HANDLE hwnd, dword_t first, dword_t last, dword_t remove);
IMPORT dword_t __stdcall IsDialogMessageA(HANDLE dialog, MSG* msg);
IMPORT dword_t __stdcall TranslateMessage(const MSG* msg);
IMPORT dword_t __stdcall DispatchMessageA(const MSG* msg);
IMPORT dword_t __stdcall SendMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall ShowWindow(HANDLE hwnd, int show);
IMPORT dword_t __stdcall IsWindow(HANDLE hwnd);
IMPORT HANDLE __stdcall GetDlgItem(HANDLE dialog, int id);
IMPORT dword_t __stdcall GetWindowRect(HANDLE hwnd, long* rect);
IMPORT dword_t __stdcall SetWindowLongA(HANDLE hwnd, int index, dword_t value);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT HANDLE __stdcall PropertySheetA(const void* header);
IMPORT HANDLE __stdcall FindResourceA(HANDLE module, const char* name, const char* type);
IMPORT HANDLE __stdcall LoadResource(HANDLE module, HANDLE resource);
IMPORT void* __stdcall LockResource(HANDLE data);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_NOTIFY 0x4E
#define WM_INITDIALOG 0x110
#define PSM_GETCURRENTPAGEHWND 0x476
#define PSN_SETACTIVE (-200)
#define PSN_KILLACTIVE (-201)
#define PSN_APPLY (-202)
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2
#define RT_DIALOG ((const char*)5)

typedef struct {
    dword_t size, flags;
    HANDLE instance;
    const void* resource;
    HANDLE icon;
    const char* title;
    void* procedure;
    dword_t lparam;
    void* callback;
    dword_t* reference;
} PROPSHEETPAGEA;

typedef struct {
    dword_t size, flags;
    HANDLE parent, instance, icon;
    const char* caption;
    dword_t pages, start_page;
    const PROPSHEETPAGEA* page_array;
    void *callback, *watermark, *palette, *header;
} PROPSHEETHEADERA;

static HANDLE pages[2];

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

static dword_t __stdcall page_procedure(HANDLE page, dword_t message, dword_t wparam, dword_t lparam)
{
    (void)wparam;
    if (message == WM_INITDIALOG) {
        const PROPSHEETPAGEA* own = (const PROPSHEETPAGEA*)lparam;
        pages[own->lparam] = page;
        return 1;
    }
    if (message == WM_NOTIFY) {
        const dword_t* header = (const dword_t*)lparam;
        const int code = (int)header[2];
        const char* name = code == PSN_SETACTIVE ? "setactive" : code == PSN_KILLACTIVE ? "killactive"
                           : code == PSN_APPLY ? "apply" : 0;
        if (!name)
            return 0;
        line(name);
        put_field("page", pages[1] == page);
        SetWindowLongA(page, 0, 0);
        return 1;
    }
    return 0;
}

static dword_t __stdcall page_callback(HANDLE hwnd, dword_t message, PROPSHEETPAGEA* page)
{
    (void)hwnd;
    line(message == PSPCB_CREATE ? "create" : message == PSPCB_RELEASE ? "release" : "callback");
    put_field("page", page->lparam);
    return 1;
}

static const void* template_of(int id)
{
    return LockResource(LoadResource(0, FindResourceA(0, (const char*)(dword_t)id, RT_DIALOG)));
}

static void put_rect(HANDLE hwnd, char* at, int* used)
{
    long rect[4];
    GetWindowRect(hwnd, rect);
    for (int i = 0; i < 4; ++i) {
        long v = rect[i];
        char digits[12];
        int n = 0;
        do
            digits[n++] = (char)('0' + v % 10);
        while ((v /= 10) > 0);
        while (n)
            at[(*used)++] = digits[--n];
        at[(*used)++] = ' ';
    }
}

void entry(void)
{
    PROPSHEETPAGEA page_records[2] = {
        {sizeof(PROPSHEETPAGEA), 0x81, 0, template_of(200), 0, 0, page_procedure, 0, page_callback, 0},
        {sizeof(PROPSHEETPAGEA), 0x81, 0, template_of(201), 0, 0, page_procedure, 1, page_callback, 0}};
    PROPSHEETHEADERA header = {sizeof header, 0x408, 0, 0, 0, "W6 sheet", 2, 0, page_records, 0, 0, 0, 0};
    char ready[128];
    int used = 0;
    HANDLE sheet;
    MSG msg;
    void* file;
    dword_t written = 0;
    if (!GetDesktopWindow()) {
        put("nodesktop");
        write_report("C:\\W6SHEET.TXT");
        ExitProcess(0);
    }
    sheet = PropertySheetA(&header);
    line("sheet");
    put_field("made", sheet != 0);
    put_field("hidden", sheet && !ShowWindow(sheet, 5));

    /* The tab control, the two edit controls and OK on the screen. */
    put_rect(GetDlgItem(sheet, 0x3020), ready, &used);
    put_rect(GetDlgItem(pages[0], 11), ready, &used);
    put_rect(GetDlgItem(pages[1], 21), ready, &used);
    put_rect(GetDlgItem(sheet, 1), ready, &used);
    file = CreateFileA("C:\\READY.TXT", 0x40000000, 0, 0, 2, 0x80, 0);
    WriteFile(file, ready, (dword_t)used, &written, 0);
    CloseHandle(file);

    while (SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) && GetMessageA(&msg, 0, 0, 0)) {
        if (!IsDialogMessageA(sheet, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    /* The sheet goes at the next retrieval after its close. */
    PeekMessageA(&msg, 0, 0, 0, 0);
    line("end");
    put_field("window", IsWindow(sheet));
    write_report("C:\\W6SHEET.TXT");
    ExitProcess(0);
}
