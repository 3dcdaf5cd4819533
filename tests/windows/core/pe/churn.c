/* Starts and waits for PLAIN.EXE 200 times, making and destroying a
   window each round, while the test's host thread reads the renderer
   statistics and asks to close; writes the rounds that succeeded to
   C:\CHURN.TXT. */

#include "tests/windows/guest_report.h"

/* Keeps a window open across the whole life of each child process, then gives back both handles
   and the window before the next round. A failed step does not stop the loop; it only leaves its
   own counter short, so the report tells starts, waits and windows apart. */
typedef struct {
    dword_t cb;
    /* With cb this makes 17 dwords, the 68 bytes of the 32-bit Win32 structure. */
    dword_t fields[16];
} startup_info_t;
typedef struct {
    void* process;
    void* thread;
    dword_t process_id;
    dword_t thread_id;
} process_information_t;

__declspec(dllimport) int __stdcall CreateProcessA(const char*, char*, void*, void*, int, dword_t, void*, const char*,
                                                   startup_info_t*, process_information_t*);
__declspec(dllimport) dword_t __stdcall WaitForSingleObject(void*, dword_t);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);
__declspec(dllimport) void* __stdcall CreateWindowExA(dword_t, const char*, const char*, dword_t, int, int, int, int,
                                                      void*, void*, void*, void*);
__declspec(dllimport) int __stdcall DestroyWindow(void*);

void entry(void)
{
    dword_t started = 0, ended = 0, windows = 0;
    for (int round = 0; round < 200; ++round) {
        /* The x position runs from 0 to 99 and starts over, so round 150 is at 50. */
        void* window = CreateWindowExA(0, "STATIC", "churn", 0x90000000, round % 100, 0, 50, 50, 0, 0, 0, 0);
        /* Sets cb and zeroes the rest. */
        startup_info_t startup = {sizeof startup};
        process_information_t information = {0};
        if (CreateProcessA("D:\\PLAIN.EXE", 0, 0, 0, 0, 0, 0, 0, &startup, &information)) {
            ++started;
            /* Waits without a time limit; 0 means the process has ended. */
            if (WaitForSingleObject(information.process, 0xFFFFFFFF) == 0)
                ++ended;
            /* Closed even when the wait failed, or 200 rounds could leave 400 handles open. */
            CloseHandle(information.thread);
            CloseHandle(information.process);
        }
        if (window && DestroyWindow(window))
            ++windows;
    }
    put_field("started", started);
    put_field("ended", ended);
    put_field("windows", windows);
    write_report("C:\\CHURN.TXT");
    ExitProcess(0);
}
