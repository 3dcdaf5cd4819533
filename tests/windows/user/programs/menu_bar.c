/* The menu half of W5: a window at (100, 80) whose class names MENU 1 and
   which is made without a menu of its own. After its first paint it writes
   C:\READY.TXT; the test's pointer then opens "&File" and chooses
   "&Open...", which calls DialogBoxParamA with 1234h. C:\W5MENU.TXT gets a
   line and its " name=hex" fields for WM_INITMENU, WM_INITMENUPOPUP,
   WM_COMMAND, the dialog's WM_INITDIALOG and DialogBoxParamA's result; it
   is written before the dialog too, so what came before stays when the
   call cannot be made. A system without a desktop window writes
   "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall GetMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last);
IMPORT DWORD __stdcall TranslateMessage(const MSG* msg);
IMPORT DWORD __stdcall DispatchMessageA(const MSG* msg);
IMPORT void __stdcall PostQuitMessage(long code);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT HANDLE __stdcall GetMenu(HANDLE hwnd);
IMPORT HANDLE __stdcall GetSubMenu(HANDLE menu, long position);
IMPORT long __stdcall DialogBoxParamA(HANDLE instance, const char* name, HANDLE owner, WNDPROC procedure,
                                      DWORD parameter);
IMPORT DWORD __stdcall EndDialog(HANDLE dialog, long result);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WS_VISIBLE 0x10000000
#define WS_OVERLAPPEDWINDOW 0x00CF0000
#define WM_PAINT 0x0F
#define WM_INITDIALOG 0x110
#define WM_COMMAND 0x111
#define WM_INITMENU 0x116
#define WM_INITMENUPOPUP 0x117
#define IDM_OPEN 101

static int painted;

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

static DWORD __stdcall dialog_procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)wparam;
    if (message != WM_INITDIALOG)
        return 0;
    line("init");
    put_field("param", lparam);
    EndDialog(hwnd, 7);
    return 1;
}

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    switch (message) {
    case WM_PAINT:
        if (!painted++)
            write_report("C:\\READY.TXT");
        break;
    case WM_INITMENU:
        line("initmenu");
        put_field("bar", (HANDLE)wparam == GetMenu(hwnd));
        break;
    case WM_INITMENUPOPUP:
        line("popup");
        put_field("file", (HANDLE)wparam == GetSubMenu(GetMenu(hwnd), 0));
        put_field("index", lparam);
        break;
    case WM_COMMAND:
        line("command");
        put_field("id", wparam);
        if (wparam == IDM_OPEN) {
            write_report("C:\\W5MENU.TXT");
            long result = DialogBoxParamA(GetModuleHandleA(0), (const char*)100, hwnd, dialog_procedure, 0x1234);
            line("dialog");
            put_field("result", (DWORD)result);
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void entry(void)
{
    WNDCLASSA record = {0, procedure, 0, 0, 0, 0, 0, 0, (const char*)1, "W5MENU"};
    MSG msg;
    if (!GetDesktopWindow()) {
        line("nodesktop");
        write_report("C:\\W5MENU.TXT");
        ExitProcess(0);
    }
    record.instance = GetModuleHandleA(0);
    RegisterClassA(&record);
    CreateWindowExA(0, "W5MENU", "W5", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 400, 300, 0, 0, record.instance, 0);
    while (GetMessageA(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    write_report("C:\\W5MENU.TXT");
    ExitProcess(0);
}
