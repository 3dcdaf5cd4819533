/* Divides by zero with no handler of its own. A thread timer set before
   the fault fires inside the unhandled-exception box: it writes the text
   of the box's text control to C:\W5CRASH.TXT and presses Enter, which
   ends the process. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT dword_t __stdcall SetTimer(HANDLE hwnd, dword_t id, dword_t elapse, void* procedure);
IMPORT dword_t __stdcall PostMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT HANDLE __stdcall GetFocus(void);
IMPORT HANDLE __stdcall GetParent(HANDLE hwnd);
IMPORT HANDLE __stdcall GetDlgItem(HANDLE dialog, int id);
IMPORT int __stdcall GetWindowTextA(HANDLE hwnd, char* text, int size);
IMPORT void __stdcall ExitProcess(unsigned code);

static void __stdcall timer_procedure(HANDLE hwnd, dword_t message, dword_t id, dword_t time)
{
    char shown[160];
    HANDLE focus = GetFocus();
    (void)hwnd, (void)message, (void)id, (void)time;
    if (!focus)
        return;
    GetWindowTextA(GetDlgItem(GetParent(focus), 0xFFFF), shown, sizeof shown);
    put(shown);
    write_report("C:\\W5CRASH.TXT");
    PostMessageA(focus, 0x100, 0x0D, 0);
}

void entry(void)
{
    volatile int zero = 0;
    SetTimer(0, 0, 20, timer_procedure);
    put_field("quotient", (dword_t)(100 / zero));
    ExitProcess(1);
}
