/* waveOut and the multimedia clock from a guest's side: the time calls and
   the device caps, a stream of eight 8,192-byte headers of a known
   sequence written at once and each waited for on its CALLBACK_EVENT, the
   byte position, Reset and Close, a counting 10 ms TimeProc over half a
   second, and a TimeProc that kills its own timer. The argument picks the
   format: "44" 44,100 Hz 16-bit stereo, "22" 22,050 Hz 8-bit mono, "8"
   8,000 Hz 8-bit mono with a 1 kHz sine.
   Writes C:\MMWAVE.TXT. */

#include "tests/windows/mm/programs/wave_types.h"

typedef struct {
    dword_t type, value;
} mm_time_t;

typedef void(__stdcall* time_proc_t)(unsigned, unsigned, dword_t, dword_t, dword_t);

__declspec(dllimport) dword_t __stdcall timeGetTime(void);
__declspec(dllimport) unsigned __stdcall timeBeginPeriod(unsigned);
__declspec(dllimport) unsigned __stdcall timeEndPeriod(unsigned);
__declspec(dllimport) unsigned __stdcall timeGetDevCaps(dword_t*, unsigned);
__declspec(dllimport) unsigned __stdcall timeSetEvent(unsigned, unsigned, time_proc_t, dword_t, unsigned);
__declspec(dllimport) unsigned __stdcall timeKillEvent(unsigned);
__declspec(dllimport) unsigned __stdcall waveOutGetNumDevs(void);
__declspec(dllimport) unsigned __stdcall waveOutGetDevCapsA(unsigned, void*, unsigned);
__declspec(dllimport) unsigned __stdcall waveOutOpen(dword_t*, unsigned, const wave_format_t*, dword_t, dword_t,
                                                     dword_t);
__declspec(dllimport) unsigned __stdcall waveOutPrepareHeader(dword_t, wave_header_t*, unsigned);
__declspec(dllimport) unsigned __stdcall waveOutUnprepareHeader(dword_t, wave_header_t*, unsigned);
__declspec(dllimport) unsigned __stdcall waveOutWrite(dword_t, wave_header_t*, unsigned);
__declspec(dllimport) unsigned __stdcall waveOutReset(dword_t);
__declspec(dllimport) unsigned __stdcall waveOutClose(dword_t);
__declspec(dllimport) unsigned __stdcall waveOutGetPosition(dword_t, mm_time_t*, unsigned);
__declspec(dllimport) void* __stdcall CreateEventA(void*, int, int, const char*);
__declspec(dllimport) dword_t __stdcall WaitForSingleObject(void*, dword_t);
__declspec(dllimport) void __stdcall Sleep(dword_t);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

/* 65,536 bytes in all: about 0.37 s at 176,400 bytes a second, 8.2 s at 8,000. One header then
   lasts 1.024 s, well inside the 5 s wait. */
enum { header_count = 8, header_bytes = 8192 };

static char samples[header_count][header_bytes];
/* Static, so flags start at zero as waveOutPrepareHeader needs, and the headers stay in place
   while the device holds them. */
static wave_header_t headers[header_count];
/* volatile because the timer callback changes it while entry sleeps. */
static volatile dword_t ticks;


static void __stdcall count_tick(unsigned id, unsigned message, dword_t user, dword_t a, dword_t b)
{
    (void)id, (void)message, (void)a, (void)b;
    ticks += user;
}

static volatile dword_t self_kills;

/* The timer is periodic at 5 ms, so without the kill it would fire some 20 times in entry's 100
   ms; a count of 1 shows the kill took hold. */
static void __stdcall kill_self(unsigned id, unsigned message, dword_t user, dword_t a, dword_t b)
{
    (void)message, (void)user, (void)a, (void)b;
    ++self_kills;
    timeKillEvent(id);
}

/* A quarter-wave table of a 1 kHz sine at 8,000 Hz: eight samples a cycle. */
static const signed char sine8[8] = {0, 90, 127, 90, 0, -90, -127, -90};

/* Values are made byte by byte, also for 16-bit sound, and the cast keeps the low byte. The sine
   is centred on 128, unsigned 8-bit silence, and 8,192 being a multiple of 8 it runs unbroken into
   the next header. */
static void fill(int rate, int bits)
{
    for (int h = 0; h < header_count; ++h)
        for (int i = 0; i < header_bytes; ++i) {
            int value;
            if (rate == 8000)
                value = 128 + sine8[i & 7];
            else if (bits == 16)
                value = (h * header_bytes + i) * 7 + 1;
            else
                value = (h * 31 + i * 3 + 1) & 0xFF;
            samples[h][i] = (char)value;
        }
}

void entry(void)
{
    const char* line = GetCommandLineA();
    int rate = 44100, channels = 2, bits = 16;
    /* Looks for a space followed by "22" or "8" anywhere in the line; "44" matches neither and
       keeps the defaults set above. */
    for (const char* p = line; *p; ++p)
        if (p[0] == ' ' && p[1] == '2' && p[2] == '2')
            rate = 22050, channels = 1, bits = 8;
        else if (p[0] == ' ' && p[1] == '8')
            rate = 8000, channels = 1, bits = 8;

    dword_t caps[2] = {0, 0};
    put_field("caps", timeGetDevCaps(caps, 8));
    put_field("min", caps[0]);
    put_field("max", caps[1]);
    put_field("begin", timeBeginPeriod(1));
    /* The test expects 0x61, TIMERR_NOCANDO, so the 1 ms request is the one that timeEndPeriod has
       to undo. */
    put_field("begin11", timeBeginPeriod(11));
    put_field("end", timeEndPeriod(1));
    const dword_t before = timeGetTime();
    Sleep(100);
    const dword_t slept = timeGetTime() - before;
    put(slept >= 100 && slept < 150 ? " sleep ok" : " sleep bad");
    put_field("devs", waveOutGetNumDevs());
    unsigned char wave_caps[52];
    put_field("wavecaps", waveOutGetDevCapsA(0, wave_caps, sizeof wave_caps));
    put(" ");
    /* WAVEOUTCAPSA has its name at byte 8, after two words of ids and a dword of version. */
    put((const char*)wave_caps + 8);
    put("\r\n");

    void* done_event = CreateEventA(0, 0, 0, 0);
    const wave_format_t format = {1, (word_t)channels, (dword_t)rate, (dword_t)(rate * channels * bits / 8),
                                  (word_t)(channels * bits / 8), (word_t)bits, 0};
    dword_t device = 0;
    /* 0xFFFFFFFF is WAVE_MAPPER and 0x50000 CALLBACK_EVENT, which makes the fourth argument an
       event handle. */
    put_field("open", waveOutOpen(&device, 0xFFFFFFFF, &format, (dword_t)done_event, 0, 0x50000));
    fill(rate, bits);
    for (int h = 0; h < header_count; ++h) {
        headers[h].data = samples[h];
        headers[h].length = header_bytes;
        waveOutPrepareHeader(device, &headers[h], sizeof headers[h]);
    }
    for (int h = 0; h < header_count; ++h)
        waveOutWrite(device, &headers[h], sizeof headers[h]);
    int waited = 0;
    for (int h = 0; h < header_count; ++h) {
        /* Bit 0 is WHDR_DONE. The auto-reset event can merge several completions into one signal,
           so the flag decides and the event just wakes the loop. After a 5 s timeout the header
           goes uncounted and the next is tried. */
        while (!(headers[h].flags & 1))
            if (WaitForSingleObject(done_event, 5000) != 0)
                break;
        waited += (headers[h].flags & 1) != 0;
    }
    put_field("done", waited);
    /* 4 is TIME_BYTES. Asked before waveOutReset, which sets the position back to zero; eight full
       headers give 0x10000. */
    mm_time_t position = {4, 0};
    put_field("position", waveOutGetPosition(device, &position, sizeof position));
    put_field("bytes", position.value);
    /* Hands back headers still queued after a timeout, so that they can be unprepared and the
       device closed. */
    put_field("reset", waveOutReset(device));
    for (int h = 0; h < header_count; ++h)
        waveOutUnprepareHeader(device, &headers[h], sizeof headers[h]);
    put_field("close", waveOutClose(device));
    put("\r\n");

    const unsigned timer = timeSetEvent(10, 1, count_tick, 1, 1);
    Sleep(500);
    put_field("kill", timeKillEvent(timer));
    /* Read after the kill: 500 ms at 10 ms is 50 ticks, with one to spare either way. */
    const dword_t counted = ticks;
    put(counted >= 49 && counted <= 51 ? " ticks ok" : " ticks bad");
    put_field("killagain", timeKillEvent(timer));
    const unsigned doomed = timeSetEvent(5, 1, kill_self, 0, 1);
    Sleep(100);
    put_field("selfkills", self_kills);
    /* kill_self has already removed this timer, so the test expects 0x0B, as for the second kill
       of the first one. */
    put_field("killdoomed", timeKillEvent(doomed));
    put("\r\n");

    write_report("C:\\MMWAVE.TXT");
    ExitProcess(0);
}
