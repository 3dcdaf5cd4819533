/* The kernel32 imports of the fixture programs. */
typedef unsigned long DWORD;
__declspec(dllimport) DWORD __stdcall GetTickCount(void);
__declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
