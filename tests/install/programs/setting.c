/* A game's one registry setting. With a digit as its last argument it
   stores that number as the REG_DWORD "Setting" of its key; with "read" it
   writes the setting it finds, or the query's error, to C:\SETTING.TXT. */
#include "tests/windows/guest_report.h"
#include "tests/windows/guest_registry.h"

__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

void entry(void)
{
    const char* line = GetCommandLineA();
    const char* last = line;
    for (const char* p = line; *p; ++p)
        if (*p == ' ' && p[1])
            last = p + 1;
    HANDLE key = 0;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quillane\\Game", 0, 0, 0, 0xF003F, 0, &key, 0);
    if (last[0] >= '0' && last[0] <= '9') {
        const dword_t setting = (dword_t)(last[0] - '0');
        RegSetValueExA(key, "Setting", 0, REG_DWORD, &setting, 4);
    } else {
        dword_t setting = 0, size = sizeof setting;
        const long result = RegQueryValueExA(key, "Setting", 0, 0, &setting, &size);
        put_field(result ? "error" : "setting", result ? (dword_t)result : setting);
        put("\r\n");
        write_report("C:\\SETTING.TXT");
    }
    RegCloseKey(key);
    ExitProcess(0);
}
