/* A program whose last thread ends without ExitProcess, one way per
   argument, each with the code 2Ah: its entry returns ("return"), it calls
   ExitThread ("exit"), it terminates itself through GetCurrentThread's
   pseudo-handle ("self") or through a real handle of its own ("real"), or
   it makes a worker and calls ExitThread, and the worker, once the main
   thread has ended, terminates itself with 2Bh ("worker"). "blocked" waits
   for ever on an event nobody sets. Each writes " ending" to
   C:\LASTTHRD.TXT before the last end, and " went on" after an end that
   returned.
   "starts <way>" is the parent of such a child: it waits up to 10 s for
   the child's process, then writes the wait, the wait on the child's first
   thread and that thread's exit code to C:\LASTPRNT.TXT. "kills" starts a
   "blocked" child and terminates its thread through the child's thread
   handle once the child has said it is blocked. */

#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT HANDLE __stdcall CreateThread(void* attributes, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT HANDLE __stdcall CreateEventA(void* attributes, DWORD manual, DWORD initial, const char* name);
IMPORT DWORD __stdcall SetEvent(HANDLE event);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
IMPORT DWORD __stdcall TerminateThread(HANDLE thread, DWORD code);
IMPORT void __stdcall ExitThread(DWORD code);
IMPORT DWORD __stdcall GetExitCodeThread(HANDLE thread, DWORD* code);
IMPORT HANDLE __stdcall GetCurrentThread(void);
IMPORT HANDLE __stdcall GetCurrentProcess(void);
IMPORT DWORD __stdcall DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                                       DWORD access, DWORD inherit, DWORD options);
IMPORT DWORD __stdcall CreateProcessA(const char* application, char* command_line, void* process, void* thread,
                                      DWORD inherit, DWORD flags, void* environment, const char* directory,
                                      void* startup, void* information);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define exit_code 0x2A
#define duplicate_same_access 2

static const char* way;
static HANDLE main_thread;
static HANDLE worker_thread;

static HANDLE own_handle(void)
{
    HANDLE handle = 0;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, 0, 0,
                    duplicate_same_access);
    return handle;
}

static void ending(void)
{
    put(" ending");
    write_report("C:\\LASTTHRD.TXT");
}

static void went_on(void)
{
    put(" went on");
    write_report("C:\\LASTTHRD.TXT");
}

static DWORD __stdcall worker(void* parameter)
{
    WaitForSingleObject(main_thread, 0xFFFFFFFF);
    ending();
    TerminateThread(worker_thread, exit_code + 1);
    went_on();
    return 1;
}

static void parent(const char* child_way)
{
    char command[64] = "D:\\LASTTHRD.EXE ";
    int at = 16;
    while (*child_way && at < (int)sizeof command - 1)
        command[at++] = *child_way++;
    command[at] = 0;
    HANDLE blocked = CreateEventA(0, 1, 0, "lastthrd blocked");
    DWORD startup[17] = {68};
    HANDLE information[4] = {0};
    if (!CreateProcessA(0, command, 0, 0, 0, 0, 0, 0, startup, information)) {
        put(" not started");
        write_report("C:\\LASTPRNT.TXT");
        ExitProcess(1);
    }
    if (same_text(way, "kills")) {
        put_field("blocked", WaitForSingleObject(blocked, 10000));
        put_field("answer", TerminateThread(information[1], exit_code));
    }
    put_field("process", WaitForSingleObject(information[0], 10000));
    put_field("thread", WaitForSingleObject(information[1], 0));
    DWORD code = 0;
    GetExitCodeThread(information[1], &code);
    put_field("code", code);
    write_report("C:\\LASTPRNT.TXT");
    ExitProcess(0);
}

DWORD entry(void)
{
    const char* line = GetCommandLineA();
    while (*line && *line != ' ')
        ++line;
    way = *line ? line + 1 : line;
    if (way[0] == 's' && way[1] == 't')
        parent(last_word(way));
    if (same_text(way, "kills"))
        parent("blocked");
    if (same_text(way, "blocked")) {
        HANDLE never = CreateEventA(0, 1, 0, 0);
        SetEvent(CreateEventA(0, 1, 0, "lastthrd blocked"));
        WaitForSingleObject(never, 0xFFFFFFFF);
        went_on();
        return 1;
    }
    if (same_text(way, "worker")) {
        main_thread = own_handle();
        worker_thread = CreateThread(0, 0, worker, 0, 0, 0);
        ExitThread(exit_code);
    }
    ending();
    if (same_text(way, "exit"))
        ExitThread(exit_code);
    if (same_text(way, "self"))
        TerminateThread(GetCurrentThread(), exit_code);
    if (same_text(way, "real"))
        TerminateThread(own_handle(), exit_code);
    if (!same_text(way, "return"))
        went_on();
    return exit_code;
}
