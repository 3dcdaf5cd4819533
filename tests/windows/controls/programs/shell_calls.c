/* The shell services from a guest's side: ShellExecuteExA starting
   CHILD.EXE with a parameter and waiting for it, then a document, a URL
   holding a shell command and a "print" that find no program, the second
   "print" showing its box, which another thread reads and answers;
   FindExecutableA;
   its own version resource through the three version.dll calls, and the
   size of none;
   GetFileTitleA; CoCreateInstance of DirectPlay with three interfaces; the
   Winsock calls; EnumPrintersA. Writes C:\C2SHELL.TXT. */

#include "tests/windows/guest_report.h"

/* entry makes the calls one after another and writes their answers as fields into one report text,
   with execute and query doing this for the two calls made repeatedly. Failures are results here
   like any other, so the run goes on after them. A second thread, answer_box, closes the message
   box that blocks the main one; it touches no report text and hands its finding over in box_text,
   which is read only after the thread has ended. The version resource has to be loaded into block
   before query can look anything up in it. */
typedef struct {
    dword_t size, mask, window;
    const char *verb, *file, *parameters, *directory;
    int show;
    dword_t instance, id_list;
    const char* class_name;
    /* process receives a handle only if mask holds 0x40, SEE_MASK_NOCLOSEPROCESS. */
    dword_t class_key, hot_key, icon, process;
} execute_info_t;

/* The layout of a Windows GUID, 16 bytes without padding, as the COM calls read it through a
   pointer. */
typedef struct {
    dword_t data1;
    unsigned short data2, data3;
    unsigned char data4[8];
} guid_t;

__declspec(dllimport) int __stdcall ShellExecuteExA(execute_info_t*);
__declspec(dllimport) dword_t __stdcall FindExecutableA(const char*, const char*, char*);
__declspec(dllimport) dword_t __stdcall GetFileVersionInfoSizeA(const char*, dword_t*);
__declspec(dllimport) int __stdcall GetFileVersionInfoA(const char*, dword_t, dword_t, void*);
__declspec(dllimport) int __stdcall VerQueryValueA(const void*, const char*, void**, unsigned*);
__declspec(dllimport) short __stdcall GetFileTitleA(const char*, char*, unsigned short);
__declspec(dllimport) dword_t __stdcall CoInitialize(void*);
__declspec(dllimport) dword_t __stdcall CoCreateInstance(const guid_t*, void*, dword_t, const guid_t*, void**);
__declspec(dllimport) void __stdcall CoUninitialize(void);
__declspec(dllimport) int __stdcall EnumPrintersA(dword_t, char*, dword_t, void*, dword_t, dword_t*, dword_t*);
__declspec(dllimport) int __stdcall WSAStartup(unsigned short, void*);
__declspec(dllimport) dword_t __stdcall socket(int, int, int);
__declspec(dllimport) int __stdcall WSAGetLastError(void);
__declspec(dllimport) unsigned short __stdcall htons(unsigned short);
__declspec(dllimport) int __stdcall closesocket(dword_t);
__declspec(dllimport) int __stdcall WSACleanup(void);
__declspec(dllimport) dword_t __stdcall GetModuleFileNameA(void*, char*, dword_t);
__declspec(dllimport) dword_t __stdcall WaitForSingleObject(dword_t, dword_t);
__declspec(dllimport) dword_t __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(dword_t);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);
__declspec(dllimport) dword_t __stdcall CreateThread(void*, dword_t, dword_t(__stdcall*)(void*), void*, dword_t,
                                                     dword_t*);
__declspec(dllimport) void __stdcall Sleep(dword_t);
__declspec(dllimport) dword_t __stdcall FindWindowA(const char*, const char*);
__declspec(dllimport) dword_t __stdcall GetDlgItemTextA(dword_t, int, char*, int);
__declspec(dllimport) int __stdcall PostMessageA(dword_t, unsigned, dword_t, dword_t);

static const guid_t clsid_directplay = {0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
static const guid_t iid_directplay3 = {0x133EFE40, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
static const guid_t iid_directplay3a = {0x133EFE41, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
static const guid_t iid_unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/* The program's version resource. VerQueryValueA returns pointers into it, so it must stay
   unchanged while they are in use. */
static unsigned char block[4096];

/* The box's text as the answering thread read it; empty if no box came
   within two seconds. */
static char box_text[64];

/* Has to be running before the box opens, as the thread that shows the box is stuck in it until
   the answer. */
static dword_t __stdcall answer_box(void* unused)
{
    (void)unused;
    for (int tries = 0; tries < 200; ++tries) {
        const dword_t box = FindWindowA(0, "Can't launch program");
        if (box) {
            /* FFFFh is the identifier of a message box's text. It is read before the answer, which
               destroys the box; text over 63 characters is cut. */
            GetDlgItemTextA(box, 0xFFFF, box_text, sizeof box_text);
            /* WM_COMMAND with IDOK, as if OK were pressed; posting leaves the handling to the
               box's own thread. */
            PostMessageA(box, 0x111, 1, 0);
            return 0;
        }
        Sleep(10);
    }
    return 1;
}

/* ShellExecuteExA of the file: the result, then the last error and the
   process handle it left (FFFFFFFFh before the call). */
static void execute(const char* name, const char* verb, const char* file, const char* parameters, dword_t mask)
{
    execute_info_t info;
    unsigned char* bytes = (unsigned char*)&info;
    /* Fields not set below, such as window, directory and show, go into the call as zero. */
    for (unsigned k = 0; k < sizeof info; ++k)
        bytes[k] = 0;
    info.size = sizeof info;
    info.mask = mask;
    info.verb = verb;
    info.file = file;
    info.parameters = parameters;
    info.process = 0xFFFFFFFF;
    /* Clears what an earlier call left, so a nonzero error comes from this one. */
    SetLastError(0);
    put_field(name, (dword_t)ShellExecuteExA(&info));
    put_field("error", GetLastError());
    /* Three outcomes: FFFFFFFFh if the field was left alone, 0 if it was cleared, 1 for a handle,
       whose own value may differ from run to run. */
    put_field("process", info.process == 0xFFFFFFFF ? 0xFFFFFFFF : info.process != 0);
    /* Only a real handle is waited for, without a time limit, so the child has ended before the
       next step. */
    if (info.process != 0 && info.process != 0xFFFFFFFF)
        put_field("wait", WaitForSingleObject(info.process, 0xFFFFFFFF));
}

static void query(const char* name, const char* path)
{
    void* value = 0;
    unsigned size = 0xEEEE;
    put_field(name, (dword_t)VerQueryValueA(block, path, &value, &size));
    put_field("size", size);
    /* 1 if the answer points into block; a null pointer, as after a failed lookup, gives 0. */
    put_field("inside", (unsigned char*)value >= block && (unsigned char*)value < block + sizeof block);
}

void entry(void)
{
    execute("child", 0, "D:\\CHILD.EXE", "alpha", 0x40);
    execute("readme", 0, "readme.txt", 0, 0);
    execute("url", "open", "http://example.invalid/$(touch x).htm", 0, 0);
    /* 0x400 is SEE_MASK_FLAG_NO_UI: the failure comes back without a box, so no answering thread
       is needed yet. */
    execute("print", "print", "readme.txt", 0, 0x400);
    dword_t answerer_id;
    /* Started ahead of the next call, which passes no such flag and returns only when its box is
       closed. */
    const dword_t answerer = CreateThread(0, 0, answer_box, 0, 0, &answerer_id);
    execute("printbox", "Print", "Readme.txt", 0, 0);
    /* The wait also makes box_text final before it is printed. */
    put_field("answered", WaitForSingleObject(answerer, 0xFFFFFFFF));
    put(" ");
    put(box_text);
    put("\r\n");

    char found[260];
    put_field("find", FindExecutableA("Readme.TXT", 0, found));
    put(" ");
    put(found);
    char path[260];
    GetModuleFileNameA(0, path, sizeof path);
    /* The preset tells a handle that was written from one left alone; it is renewed before the
       missing file is tried. */
    dword_t handle = 0xEEEE;
    put_field("versionsize", GetFileVersionInfoSizeA(path, &handle));
    put_field("handle", handle);
    put_field("versioninfo", (dword_t)GetFileVersionInfoA(path, 0, sizeof block, block));
    handle = 0xEEEE;
    put_field("nofile", GetFileVersionInfoSizeA("D:\\NONE.EXE", &handle));
    put_field("handle", handle);
    put_field("noversion", GetFileVersionInfoSizeA("D:\\CHILD.EXE", &handle));
    put_field("handle", handle);
    static unsigned char cut[16];
    put_field("cut", (dword_t)GetFileVersionInfoA(path, 0, 8, cut));
    /* The low byte is the first one past the 8 allowed and stays 0 if the limit was kept; the high
       byte is the first one copied. A first byte of 34h thus gives 3400h. */
    put_field("cutend", cut[8] | cut[0] << 8);
    query("root", "\\");
    query("translation", "\\VarFileInfo\\Translation");
    void* version = 0;
    unsigned units = 0;
    if (VerQueryValueA(block, "\\StringFileInfo\\040904b0\\FileVersion", &version, &units)) {
        put(" ");
        /* Takes the low byte of each two-byte unit and leaves out the last unit, the terminator: 8
           units give 7 characters. Written as k + 1 < units, a count of 0 copies nothing instead
           of wrapping round. */
        for (unsigned k = 0; k + 1 < units; ++k)
            text[length++] = ((const char*)version)[2 * k];
    }
    /* The same path but for the capital B, which shows whether the lookup minds case. */
    query("upper", "\\StringFileInfo\\040904B0\\FileVersion");
    char title[64];
    put_field("title", (dword_t)GetFileTitleA(path, title, sizeof title));
    put(" ");
    put(title);
    put("\r\n");

    void* object = (void*)0x1234;
    put_field("coinit", CoInitialize(0));
    put_field("dplay3", CoCreateInstance(&clsid_directplay, 0, 1, &iid_directplay3, &object));
    /* 1 only for a new pointer; both null and the untouched preset give 0. */
    put_field("object", object != 0 && object != (void*)0x1234);
    object = (void*)0x1234;
    put_field("dplay3a", CoCreateInstance(&clsid_directplay, 0, 1, &iid_directplay3a, &object));
    put_field("unknown", CoCreateInstance(&clsid_directplay, 0, 1, &iid_unknown, &object));
    /* object is not preset again between the two calls, so 1 means that neither wrote to it. */
    put_field("kept", object == (void*)0x1234);
    CoUninitialize();
    put("\r\n");

    static unsigned char data[400];
    put_field("wsastartup", (dword_t)WSAStartup(0x0101, data));
    /* The version granted, low byte first; 101h stands for 1.1. */
    put_field("wsaversion", data[0] | data[1] << 8);
    /* If Winsock keeps its error in the thread's last error, the next field reads 5. */
    SetLastError(5);
    put_field("wsaerror", (dword_t)WSAGetLastError());
    put_field("socket", socket(2, 1, 0));
    put_field("wsaerror", (dword_t)WSAGetLastError());
    /* Swaps the two bytes on a little-endian machine: 3412h. */
    put_field("htons", htons(0x1234));
    put_field("closesocket", (dword_t)closesocket(0x100));
    put_field("wsacleanup", (dword_t)WSACleanup());
    dword_t needed = 0xEEEE, returned = 0xEEEE;
    /* With no buffer and a size of 0 the call can only report the room it needs; the presets show
       which counts it wrote. */
    put_field("printers", (dword_t)EnumPrintersA(2, 0, 1, 0, 0, &needed, &returned));
    put_field("needed", needed);
    put_field("returned", returned);
    put("\r\n");
    write_report("C:\\C2SHELL.TXT");
    ExitProcess(0);
}
