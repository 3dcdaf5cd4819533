/* c1_window.exe's controls from a DIALOGEX template through
   DialogBoxParamA, driven by keys posted to the focused control: Tab from
   the default button to the check box and on to the radio group, Down
   within the group, Enter for IDOK, whose WM_COMMAND ends the dialog with
   7. Each line of C:\C1D.TXT is a name and its " name=hex" fields; a
   system without a desktop window writes "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT int __stdcall DialogBoxParamA(HANDLE instance, const char* name, HANDLE owner, WNDPROC procedure,
                                     dword_t parameter);
IMPORT int __stdcall EndDialog(HANDLE hwnd, int result);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT HANDLE __stdcall GetFocus(void);
IMPORT int __stdcall GetDlgCtrlID(HANDLE hwnd);
IMPORT dword_t __stdcall PostMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall SendDlgItemMessageA(HANDLE hwnd, int id, dword_t message, dword_t wparam, dword_t lparam);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_KEYDOWN 0x100
#define WM_INITDIALOG 0x110
#define WM_COMMAND 0x111
/* The steps' own message: WM_USER itself is the dialog's DM_GETDEFID. */
#define WM_STEP 0x8000
#define BM_GETCHECK 0xF0
#define BM_SETCHECK 0xF1
#define LB_ADDSTRING 0x180

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

/* The key of each step, posted to the control with the focus. */
static const dword_t keys[] = {0x09, 0x09, 0x28, 0x0D}; /* Tab, Tab, Down, Enter */

static dword_t __stdcall dialog(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam)
{
    if (message == WM_INITDIALOG) {
        SendDlgItemMessageA(hwnd, 7, LB_ADDSTRING, 0, (dword_t) "Alpha");
        SendDlgItemMessageA(hwnd, 7, LB_ADDSTRING, 0, (dword_t) "Beta");
        /* An unchecked radio button is no tab stop: the group's first is
           checked, so that Tab reaches the group. */
        SendDlgItemMessageA(hwnd, 4, BM_SETCHECK, 1, 0);
        PostMessageA(hwnd, WM_STEP, 0, 0);
        return 1;
    }
    if (message == WM_STEP && wparam < sizeof keys / sizeof keys[0]) {
        line("step");
        put_field("focus", (dword_t)GetDlgCtrlID(GetFocus()));
        PostMessageA(GetFocus(), WM_KEYDOWN, keys[wparam], 1);
        PostMessageA(hwnd, WM_STEP, wparam + 1, 0);
        return 1;
    }
    if (message == WM_COMMAND) {
        line("command");
        put_field("code", wparam >> 16);
        put_field("id", wparam & 0xFFFF);
        if ((wparam & 0xFFFF) == 1) {
            put_field("one", SendDlgItemMessageA(hwnd, 4, BM_GETCHECK, 0, 0));
            put_field("two", SendDlgItemMessageA(hwnd, 5, BM_GETCHECK, 0, 0));
            EndDialog(hwnd, 7);
        }
        return 1;
    }
    return 0;
}

void entry(void)
{
    int result;
    if (!GetDesktopWindow()) {
        line("nodesktop");
        write_report("C:\\C1D.TXT");
        ExitProcess(0);
    }
    result = DialogBoxParamA(GetModuleHandleA(0), (const char*)100, 0, dialog, 0);
    line("result");
    put_field("value", (dword_t)result);
    write_report("C:\\C1D.TXT");
    ExitProcess(0);
}
