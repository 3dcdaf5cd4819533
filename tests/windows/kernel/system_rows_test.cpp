// Every kernel32 row of the memory, module, handle, mapping, thread and
// exception services has its body bound, and so has the start code's
// internal row.

#include "tests/windows/core/test_row.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using windows_test::find_row32;

// Looks up each listed kernel32 name with find_row32 and checks that a row exists and that its
// handler is set, then does the same for one internal row. No handler is called, so a pass shows
// that a body is bound and says nothing about how it behaves. To cover another export, add its
// name to the list; a misspelt name fails as a missing row.
TEST(system_rows, every_row_has_a_body)
{
    const std::vector<const char*> rows = {
        "HeapCreate", "HeapAlloc", "HeapReAlloc", "HeapFree", "HeapSize", "HeapValidate", "HeapDestroy",
        "GlobalAlloc", "LocalAlloc", "LocalReAlloc", "GlobalFree", "LocalFree", "GlobalLock", "GlobalHandle",
        "GlobalUnlock", "GlobalMemoryStatus", "VirtualAlloc", "VirtualFree", "VirtualProtect", "VirtualQuery",
        "IsBadCodePtr", "IsBadReadPtr", "IsBadWritePtr", "ReadProcessMemory", "WriteProcessMemory",
        "CloseHandle", "DuplicateHandle", "CreateEventA", "CreateEventW", "CreateMutexA", "CreateMutexW",
        "OpenEventA", "OpenEventW", "SetEvent", "ResetEvent", "ReleaseMutex", "InitializeCriticalSection",
        "EnterCriticalSection", "LeaveCriticalSection", "DeleteCriticalSection", "WaitForSingleObject",
        "WaitForMultipleObjects", "Sleep", "GetStdHandle", "SetHandleCount", "InterlockedIncrement",
        "InterlockedDecrement", "GetThreadPriority", "SetThreadPriority", "SetPriorityClass",
        "SetThreadAffinityMask", "SuspendThread", "ResumeThread", "TerminateThread", "TlsAlloc", "TlsFree",
        "TlsGetValue", "TlsSetValue", "CreateFileMappingA", "CreateFileMappingW", "MapViewOfFile",
        "MapViewOfFileEx", "UnmapViewOfFile", "FlushViewOfFile", "OpenFileMappingA", "OpenFileMappingW",
        "GetModuleHandleA", "GetModuleHandleW", "GetModuleFileNameA", "GetModuleFileNameW", "LoadLibraryA",
        "LoadLibraryW", "LoadLibraryExA", "LoadLibraryExW", "FreeLibrary", "GetProcAddress", "FindResourceA",
        "FindResourceW", "FindResourceExA", "FindResourceExW", "FreeResource", "LoadResource", "SizeofResource",
        "LockResource", "SetUnhandledExceptionFilter", "SetErrorMode", "IsDebuggerPresent", "CreateThread",
        "ExitThread", "ExitProcess", "GetExitCodeThread", "GetCurrentProcess", "GetCurrentProcessId",
        "GetCurrentThread", "GetCurrentThreadId", "GetProcessAffinityMask", "GetProcessVersion", "GetSystemInfo",
        "DebugBreak", "DisableThreadLibraryCalls", "RtlUnwind", "UnhandledExceptionFilter"};
    for (const char* name : rows) {
        const windows::api_table_entry_t* row = find_row32("kernel32.dll", name);
        // A missing row stops the test here, because the next check reads through the pointer. An
        // unbound handler only records a failure, so one run reports every unbound name up to the
        // first missing row.
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(row->handler, nullptr) << name;
    }
    // This row is filed under the module name **internal, not under a DLL, so the kernel32.dll
    // loop cannot reach it and it needs a lookup of its own.
    const windows::api_table_entry_t* attach = find_row32("**internal", "__InternalThreadAttach");
    ASSERT_NE(attach, nullptr);
    EXPECT_NE(attach->handler, nullptr);
}

} // namespace
