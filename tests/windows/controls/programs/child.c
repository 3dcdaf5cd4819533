/* Started by c2_shell.exe through ShellExecuteExA: writes its command line
   to C:\CHILD.TXT. */

#include "tests/windows/guest_report.h"

__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

void entry(void)
{
    put(GetCommandLineA());
    write_report("C:\\CHILD.TXT");
    ExitProcess(0);
}
