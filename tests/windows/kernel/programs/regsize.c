/* A game's settings beside values too large for the registry file.
   "write" stores the setting, then tries eight REG_BINARY values of 2 MiB
   under the same key and one of 65 MiB, asks for the first one refused and
   stores one more small value. "read", on the next start, reads the setting back and
   counts the large values the registry kept. "keys" opens a key of a
   short path, then creates 300 keys of distinct paths of 1 MiB, keeping
   every key it gets open. "big" stores one REG_BINARY value of 32 MiB
   and a page, below the file's 64 MiB but far past what its text can
   hold, each of its pages written first. C:\REGSIZE.TXT gets the results. */
#include "tests/windows/guest_report.h"
#include "tests/windows/guest_registry.h"

__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, dword_t size, dword_t type, dword_t protection);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

enum { blob_count = 8, blob_bytes = 2 << 20, huge_bytes = 65 << 20, big_bytes = (32 << 20) + 4096 };

static unsigned char blob[blob_bytes];
static char name[] = "Blob0";

static dword_t query(HANDLE key, const char* value_name, dword_t* size)
{
    dword_t value = 0, room = sizeof value;
    long result = RegQueryValueExA(key, value_name, 0, 0, size ? 0 : &value, size ? size : &room);
    return result ? 0xFFFFFFFF - (dword_t)result : value;
}

enum { long_keys = 300, long_key_bytes = 1 << 20 };

static void open_long_keys(void)
{
    HANDLE key = 0;
    put_field("short", (dword_t)RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quillane\\Game", 0, 0, 0, 0xF003F, 0,
                                                &key, 0));
    char* path = VirtualAlloc(0, long_key_bytes + 1, 0x3000, 4);
    for (dword_t k = 0; k < long_key_bytes; ++k)
        path[k] = 'k';
    dword_t refused = 0, error = 0;
    for (dword_t k = 0; k < long_keys; ++k) {
        for (int i = 0; i < 6; ++i)
            path[i] = "0123456789abcdef"[(k >> (4 * i)) & 15];
        const long result = RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, 0, 0, 0xF003F, 0, &key, 0);
        if (result != 0) {
            ++refused;
            error = (dword_t)result;
        }
    }
    put_field("refused", refused);
    put_field("error", error);
}

static void store_big_value(void)
{
    HANDLE key = 0;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quillane\\Game", 0, 0, 0, 0xF003F, 0, &key, 0);
    unsigned char* big = VirtualAlloc(0, big_bytes, 0x3000, 4);
    for (dword_t k = 0; k < big_bytes; k += 4096)
        big[k] = (unsigned char)(k >> 12);
    put_field("big", (dword_t)RegSetValueExA(key, "Big", 0, REG_BINARY, big, big_bytes));
    RegCloseKey(key);
}

void entry(void)
{
    int reading = 0, keys = 0, big = 0;
    for (const char* p = GetCommandLineA(); *p; ++p) {
        if (p[0] == ' ' && p[1] == 'r')
            reading = 1;
        if (p[0] == ' ' && p[1] == 'k')
            keys = 1;
        if (p[0] == ' ' && p[1] == 'b')
            big = 1;
    }
    if (keys || big) {
        if (keys)
            open_long_keys();
        else
            store_big_value();
        put("\r\n");
        write_report("C:\\REGSIZE.TXT");
        ExitProcess(0);
    }
    HANDLE key = 0;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quillane\\Game", 0, 0, 0, 0xF003F, 0, &key, 0);
    if (reading) {
        put_field("setting", query(key, "Setting", 0));
        dword_t kept = 0;
        for (int k = 0; k < blob_count; ++k) {
            dword_t size = 0;
            name[4] = (char)('0' + k);
            kept += query(key, name, &size) == 0 && size == blob_bytes;
        }
        put_field("kept", kept);
        put_field("after", query(key, "After", 0));
    } else {
        const dword_t setting = 1234, after = 5678;
        put_field("setting", (dword_t)RegSetValueExA(key, "Setting", 0, REG_DWORD, &setting, 4));
        dword_t stored = 0, refusal = 0;
        for (int k = 0; k < blob_count; ++k) {
            name[4] = (char)('0' + k);
            blob[k] = (unsigned char)k;
            const long result = RegSetValueExA(key, name, 0, REG_BINARY, blob, blob_bytes);
            if (result == 0)
                ++stored;
            else if (!refusal)
                refusal = (dword_t)result;
        }
        put_field("stored", stored);
        put_field("refusal", refusal);
        const void* huge = VirtualAlloc(0, huge_bytes, 0x1000, 4);
        put_field("huge", (dword_t)RegSetValueExA(key, "Huge", 0, REG_BINARY, huge, huge_bytes));
        name[4] = (char)('0' + stored);
        dword_t size = 0;
        put_field("missing", 0xFFFFFFFF - query(key, name, &size));
        put_field("after", (dword_t)RegSetValueExA(key, "After", 0, REG_DWORD, &after, 4));
    }
    RegCloseKey(key);
    put("\r\n");
    write_report("C:\\REGSIZE.TXT");
    ExitProcess(0);
}
