/* A game that starts copies of itself that do not end: "flood" starts
   "D:\SPAWNFLD.EXE child" until refused or 100 times, then waits until the
   children have ended and starts one more. A child waits a second and
   ends. Writes C:\SPAWNFLD.TXT. */

#include "tests/windows/guest_report.h"

__declspec(dllimport) int __stdcall CreateProcessA(const char* application, char* command_line, void* process,
                                                   void* thread, int inherit, dword_t flags, void* environment,
                                                   const char* directory, void* startup, void* information);
__declspec(dllimport) dword_t __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall Sleep(dword_t milliseconds);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

enum { most_children = 100 };

static int start_child(void)
{
    char command[] = "D:\\SPAWNFLD.EXE child";
    dword_t startup[17] = {68};
    dword_t information[4] = {0};
    return CreateProcessA(0, command, 0, 0, 0, 0, 0, 0, startup, information);
}

void entry(void)
{
    for (const char* p = GetCommandLineA(); *p; ++p) {
        if (p[0] == ' ' && p[1] == 'c') {
            Sleep(1000);
            ExitProcess(0);
        }
    }
    dword_t made = 0;
    while (made < most_children && start_child())
        ++made;
    put_field("made", made);
    put_field("error", GetLastError());
    Sleep(5000);
    put_field("again", start_child() != 0);
    put("\r\n");
    write_report("C:\\SPAWNFLD.TXT");
    ExitProcess(0);
}
