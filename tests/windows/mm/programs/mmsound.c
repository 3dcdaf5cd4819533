/* PlaySound of a WAV file on C: and of the program's own WAVE resources,
   then the mmio walk a game makes through the same file: the RIFF form,
   "fmt " and its size, the ascent past it, "data" and a checksum of its
   bytes, and a search for a form the file does not have. Writes
   C:\MMSOUND.TXT. */

#include "tests/windows/guest_report.h"

typedef struct {
    dword_t id, size, type, data_offset, flags;
} chunk_info_t;

__declspec(dllimport) int __stdcall PlaySoundA(const char*, void*, dword_t);
__declspec(dllimport) int __stdcall sndPlaySoundA(const char*, unsigned);
__declspec(dllimport) void* __stdcall mmioOpenA(const char*, void*, dword_t);
__declspec(dllimport) long __stdcall mmioRead(void*, char*, long);
__declspec(dllimport) unsigned __stdcall mmioDescend(void*, chunk_info_t*, const chunk_info_t*, unsigned);
__declspec(dllimport) unsigned __stdcall mmioAscend(void*, chunk_info_t*, unsigned);
__declspec(dllimport) unsigned __stdcall mmioClose(void*, unsigned);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

#define FOURCC(a, b, c, d) ((dword_t)(a) | (dword_t)(b) << 8 | (dword_t)(c) << 16 | (dword_t)(d) << 24)

static char data[65536];


void entry(void)
{
    put_field("play", PlaySoundA("C:\\SOUND.WAV", 0, 0x20001));
    put_field("missing", PlaySoundA("C:\\NONE.WAV", 0, 0x20001));
    put_field("stop", PlaySoundA(0, 0, 0));
    put_field("snd", sndPlaySoundA("C:\\SOUND.WAV", 1));
    void* self = GetModuleHandleA(0);
    put_field("resource", PlaySoundA("BEEP", self, 0x40005));
    put_field("numbered", PlaySoundA((const char*)7, self, 0x40005));
    put_field("noresource", PlaySoundA("HONK", self, 0x40005));
    put("\r\n");

    void* file = mmioOpenA("C:\\SOUND.WAV", 0, 0x10000);
    chunk_info_t riff = {0, 0, FOURCC('W', 'A', 'V', 'E'), 0, 0};
    put_field("riff", mmioDescend(file, &riff, 0, 0x20));
    put_field("riffat", riff.data_offset);
    chunk_info_t format = {FOURCC('f', 'm', 't', ' '), 0, 0, 0, 0};
    put_field("fmt", mmioDescend(file, &format, &riff, 0x10));
    put_field("fmtat", format.data_offset);
    put_field("fmtsize", format.size);
    put_field("ascend", mmioAscend(file, &format, 0));
    chunk_info_t samples = {FOURCC('d', 'a', 't', 'a'), 0, 0, 0, 0};
    put_field("data", mmioDescend(file, &samples, &riff, 0x10));
    put_field("dataat", samples.data_offset);
    const long read = mmioRead(file, data, sizeof data);
    dword_t sum = 0;
    for (long i = 0; i < read; ++i)
        sum = sum * 31 + (unsigned char)data[i];
    put_field("read", (dword_t)read);
    put_field("sum", sum);
    put_field("close", mmioClose(file, 0));
    file = mmioOpenA("C:\\SOUND.WAV", 0, 0x10000);
    chunk_info_t avi = {0, 0, FOURCC('A', 'V', 'I', ' '), 0, 0};
    put_field("avi", mmioDescend(file, &avi, 0, 0x20));
    mmioClose(file, 0);
    put_field("nofile", (dword_t)mmioOpenA("C:\\NONE.WAV", 0, 0x10000));
    put("\r\n");

    write_report("C:\\MMSOUND.TXT");
    ExitProcess(0);
}
