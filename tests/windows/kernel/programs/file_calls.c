/* File calls of a program that misbehaves, one case per argument, each
   reported to C:\FILECALL.TXT:
   "full"   fills the handle table with events, then creates KEEP.TXT (16
            bytes, left by the test) and NEW.TXT in every way that empties
            or makes a file; every call must fail and leave both as they
            were.
   "read"   reads the 64 KiB BIG.BIN with a count of FFFFFFF0h into a
            64 KiB buffer.
   "write"  writes FFFFFFF0h bytes from a 64 KiB buffer to OUT.BIN; the
            range runs past 4 GiB, and the run ends in its fault.
   "shared" writes SHARED.TXT through one handle and reads it through
            another, which read ahead and met the end before.
   "kill"   writes 10 bytes to KILL.TXT and leaves it open, reports, and
            waits to be killed.
   "grow"   writes 64 KiB at a time to GROW.BIN, at most 1,000 times,
            until a write fails; then deletes it and writes 64 KiB to
            AGAIN.BIN.
   "memory" writes 1 MiB at a time to R:\FILL.BIN, at most 512 times,
            until a write fails; then deletes it and writes 64 KiB to
            R:\AGAIN.BIN.
   "held"   makes HELD.BIN again and again, at most 10 times, sharing
            delete: writes 512 KiB to it, deletes it while it is open and
            writes 512 KiB more, until a write fails, keeping the handles
            open; then closes them and writes 64 KiB to AGAIN.BIN. Then
            deletes LOCK.BIN while a handle that shares no delete holds it,
            and again once it is closed, and TEMP.BIN, opened to be deleted
            on its close.
   "temp"   opens files to be deleted on their close, writing 64 KiB to
            each: TEMP1.BIN closed; TEMP2.BIN through a duplicate handle that
            outlives the first; TEMP3.BIN deleted while open and made again
            under its name; TEMP4.BIN moved to MOVED4.BIN while open; and
            LEFT.BIN and R:\LEFT.BIN left open at the end.
   "pinned" moves PIN.BIN while a handle that shares no delete holds it,
            then once it is closed, then again while a handle that shares
            delete holds it.
   "deep"   makes folders of 200-letter names, each in the one before,
            entering each, until one fails or 21 are made. */

#include "tests/windows/guest_report.h"

#define GENERIC_READ 0x80000000ul
#define GENERIC_WRITE 0x40000000ul
#define SHARE_BOTH 3
#define SHARE_ALL 7
#define DELETE_ON_CLOSE 0x04000000ul
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

typedef struct {
    dword_t attributes, times[6], size_high, size_low, reserved[2];
    char name[260], short_name[14];
} find_data_t;

__declspec(dllimport) void* __stdcall CreateEventA(void*, int, int, const char*);
__declspec(dllimport) dword_t __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(dword_t);
__declspec(dllimport) int __stdcall CreateDirectoryA(const char*, void*);
__declspec(dllimport) int __stdcall SetCurrentDirectoryA(const char*);
__declspec(dllimport) int __stdcall DeleteFileA(const char*);
__declspec(dllimport) int __stdcall MoveFileA(const char*, const char*);
__declspec(dllimport) dword_t __stdcall GetFileAttributesA(const char*);
__declspec(dllimport) void* __stdcall GetCurrentProcess(void);
__declspec(dllimport) int __stdcall DuplicateHandle(void*, void*, void*, void**, dword_t, int, dword_t);
__declspec(dllimport) int __stdcall ReadFile(void*, void*, dword_t, dword_t*, void*);
__declspec(dllimport) dword_t __stdcall SetFilePointer(void*, long, long*, dword_t);
__declspec(dllimport) dword_t __stdcall GetFileSize(void*, dword_t*);
__declspec(dllimport) void* __stdcall FindFirstFileA(const char*, find_data_t*);
__declspec(dllimport) int __stdcall FindClose(void*);
__declspec(dllimport) void __stdcall Sleep(dword_t);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);
__declspec(dllimport) void* fopen(const char*, const char*);

enum { table_slots = 4096 };

static void* events[table_slots];
static char buffer[0x10000];
static char chunk[0x100000];

static void fill_the_table(void)
{
    static const struct {
        const char* name;
        dword_t access, disposition;
    } creates[] = {
        {"KEEP.TXT", GENERIC_WRITE, CREATE_ALWAYS},
        {"KEEP.TXT", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS},
        {"KEEP.TXT", GENERIC_WRITE, TRUNCATE_EXISTING},
        {"NEW.TXT", GENERIC_WRITE, CREATE_NEW},
        {"NEW.TXT", GENERIC_READ, OPEN_ALWAYS},
    };
    int made = 0;
    while (made < table_slots && (events[made] = CreateEventA(0, 0, 0, 0)) != 0)
        ++made;
    for (unsigned k = 0; k < sizeof creates / sizeof *creates; ++k) {
        void* file = CreateFileA(creates[k].name, creates[k].access, 0, 0, creates[k].disposition, 0, 0);
        put_field("create", (dword_t)file);
        put_field("error", GetLastError());
    }
    put_field("fopen", (dword_t)fopen("KEEP.TXT", "wb"));
    put_field("fopennew", (dword_t)fopen("NEW.TXT", "w+b"));
    while (made > 0)
        CloseHandle(events[--made]);
}

static void read_huge(void)
{
    void* file = CreateFileA("BIG.BIN", GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
    dword_t count = 0xDEAD, sum = 0;
    put_field("read", (dword_t)ReadFile(file, buffer, 0xFFFFFFF0ul, &count, 0));
    put_field("count", count);
    for (unsigned k = 0; k < sizeof buffer; ++k)
        sum = sum * 31 + (unsigned char)buffer[k];
    put_field("sum", sum);
    CloseHandle(file);
}

static void write_huge(void)
{
    void* file = CreateFileA("OUT.BIN", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    dword_t count = 0;
    WriteFile(file, buffer, 0xFFFFFFF0ul, &count, 0);
    put_field("written", count);
}

static void read_through(void* file, dword_t count)
{
    dword_t got = 0xDEAD;
    ReadFile(file, buffer, count, &got, 0);
    buffer[got < sizeof buffer ? got : 0] = 0;
    put(" got=");
    put(buffer);
}

static void share(void)
{
    void* writer = CreateFileA("SHARED.TXT", GENERIC_WRITE, SHARE_BOTH, 0, CREATE_ALWAYS, 0, 0);
    void* reader = CreateFileA("SHARED.TXT", GENERIC_READ, SHARE_BOTH, 0, OPEN_EXISTING, 0, 0);
    find_data_t found;
    void* search;
    dword_t count = 0;
    read_through(reader, 16);
    WriteFile(writer, "0123456789", 10, &count, 0);
    put_field("wrote", count);
    read_through(reader, 16);
    put_field("size", GetFileSize(reader, 0));
    search = FindFirstFileA("SHARED.TXT", &found);
    put_field("found", found.size_low);
    FindClose(search);
    /* The reader's stream has the whole file read ahead from here. */
    SetFilePointer(reader, 2, 0, 0);
    read_through(reader, 2);
    SetFilePointer(writer, 4, 0, 0);
    WriteFile(writer, "AB", 2, &count, 0);
    read_through(reader, 16);
    CloseHandle(reader);
    CloseHandle(writer);
}

static void write_and_wait(void)
{
    void* file = CreateFileA("KILL.TXT", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    dword_t count = 0;
    WriteFile(file, "0123456789", 10, &count, 0);
    put_field("wrote", count);
    write_report("FILECALL.TXT");
    for (;;)
        Sleep(1000);
}

static void write_again(const char* name)
{
    void* file = CreateFileA(name, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    dword_t count = 0;
    put_field("again", WriteFile(file, buffer, sizeof buffer, &count, 0));
    CloseHandle(file);
}

static void grow(const char* name, const char* again, const char* bytes, dword_t size, dword_t most)
{
    void* file = CreateFileA(name, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    dword_t count = 0, writes = 0;
    while (writes < most && WriteFile(file, bytes, size, &count, 0))
        ++writes;
    put_field("writes", writes);
    put_field("error", GetLastError());
    put_field("count", count);
    put_field("size", GetFileSize(file, 0));
    CloseHandle(file);
    put_field("deleted", DeleteFileA(name));
    write_again(again);
}

/* Eight writes of 64 KiB; 0 when one fails. */
static int write_half(void* file, dword_t* writes)
{
    dword_t count = 0;
    for (int k = 0; k < 8; ++k) {
        if (!WriteFile(file, buffer, sizeof buffer, &count, 0)) {
            put_field("error", GetLastError());
            put_field("count", count);
            return 0;
        }
        ++*writes;
    }
    return 1;
}

static void hold(void)
{
    void* files[10];
    dword_t made = 0, writes = 0, deleted = 0;
    void* lock;
    while (made < 10) {
        files[made] = CreateFileA("HELD.BIN", GENERIC_WRITE, SHARE_ALL, 0, CREATE_ALWAYS, 0, 0);
        if (!write_half(files[made++], &writes))
            break;
        deleted += DeleteFileA("HELD.BIN");
        if (!write_half(files[made - 1], &writes))
            break;
    }
    put_field("files", made);
    put_field("writes", writes);
    put_field("deleted", deleted);
    while (made > 0)
        CloseHandle(files[--made]);
    write_again("AGAIN.BIN");

    lock = CreateFileA("LOCK.BIN", GENERIC_WRITE, SHARE_BOTH, 0, CREATE_ALWAYS, 0, 0);
    put_field("locked", DeleteFileA("LOCK.BIN"));
    put_field("error", GetLastError());
    CloseHandle(lock);
    put_field("unlocked", DeleteFileA("LOCK.BIN"));
    lock = CreateFileA("TEMP.BIN", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, DELETE_ON_CLOSE, 0);
    put_field("temp", DeleteFileA("TEMP.BIN"));
    CloseHandle(lock);
}

static void* open_temporary(const char* name, dword_t share)
{
    void* file = CreateFileA(name, GENERIC_WRITE, share, 0, CREATE_ALWAYS, DELETE_ON_CLOSE, 0);
    dword_t count = 0;
    WriteFile(file, buffer, sizeof buffer, &count, 0);
    return file;
}

/* 1 when the name is gone. */
static dword_t gone(const char* name) { return GetFileAttributesA(name) == 0xFFFFFFFFul; }

static void temporary(void)
{
    void* file = open_temporary("TEMP1.BIN", 0);
    void* copy = 0;
    dword_t count = 0;
    CloseHandle(file);
    put_field("closed", gone("TEMP1.BIN"));

    file = open_temporary("TEMP2.BIN", SHARE_ALL);
    DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, 0, 2);
    CloseHandle(file);
    put_field("duplicate", gone("TEMP2.BIN"));
    CloseHandle(copy);
    put_field("last", gone("TEMP2.BIN"));

    file = open_temporary("TEMP3.BIN", 0);
    put_field("deleted", DeleteFileA("TEMP3.BIN"));
    copy = CreateFileA("TEMP3.BIN", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    WriteFile(copy, "0123456789", 10, &count, 0);
    CloseHandle(copy);
    CloseHandle(file);
    put_field("again", gone("TEMP3.BIN"));

    file = open_temporary("TEMP4.BIN", SHARE_ALL);
    put_field("moved", MoveFileA("TEMP4.BIN", "MOVED4.BIN"));
    CloseHandle(file);
    put_field("closed", gone("MOVED4.BIN"));

    open_temporary("LEFT.BIN", 0);
    open_temporary("R:\\LEFT.BIN", 0);
}

static void pinned(void)
{
    void* file = CreateFileA("PIN.BIN", GENERIC_WRITE, SHARE_BOTH, 0, CREATE_ALWAYS, 0, 0);
    dword_t count = 0;
    WriteFile(file, "0123456789", 10, &count, 0);
    put_field("moved", MoveFileA("PIN.BIN", "PINNED.BIN"));
    put_field("error", GetLastError());
    put_field("deleted", DeleteFileA("PINNED.BIN"));
    put_field("error", GetLastError());
    CloseHandle(file);
    put_field("closed", MoveFileA("PIN.BIN", "PINNED.BIN"));
    file = CreateFileA("PINNED.BIN", GENERIC_WRITE, SHARE_ALL, 0, OPEN_EXISTING, 0, 0);
    put_field("shared", MoveFileA("PINNED.BIN", "FREE.BIN"));
    CloseHandle(file);
}

/* Each call starts with a last error of its own, so a failure reports its
   own. */
static void deep(void)
{
    char name[201];
    dword_t level = 1;
    for (unsigned k = 0; k < 200; ++k)
        name[k] = (char)('A' + k % 26);
    name[200] = 0;
    for (; level <= 21; ++level) {
        SetLastError(0xE0E0);
        if (!CreateDirectoryA(name, 0) || !SetCurrentDirectoryA(name))
            break;
    }
    put_field("level", level);
    put_field("error", GetLastError());
    SetCurrentDirectoryA("C:\\");
}

void entry(void)
{
    const char* line = GetCommandLineA();
    while (*line && *line != ' ')
        ++line;
    while (*line == ' ')
        ++line;
    if (line[0] == 'f')
        fill_the_table();
    else if (line[0] == 'r')
        read_huge();
    else if (line[0] == 'w')
        write_huge();
    else if (line[0] == 's')
        share();
    else if (line[0] == 'k')
        write_and_wait();
    else if (line[0] == 'g')
        grow("GROW.BIN", "AGAIN.BIN", buffer, sizeof buffer, 1000);
    else if (line[0] == 'm')
        grow("R:\\FILL.BIN", "R:\\AGAIN.BIN", chunk, sizeof chunk, 512);
    else if (line[0] == 'h')
        hold();
    else if (line[0] == 'd')
        deep();
    else if (line[0] == 't')
        temporary();
    else if (line[0] == 'p')
        pinned();
    write_report("FILECALL.TXT");
    ExitProcess(0);
}
