/* A game that asks the sound and timer services for more than a host can
   give, one way per argument:
   "waveout": 1,000 headers over one 64 KiB buffer of 44,100 Hz 16-bit
   stereo written round-robin 8,000 times without waiting, then a Reset and
   one more header waited for;
   "range": a header whose samples run past 4 GiB;
   "dsound": 100 looping 64 KiB buffers playing for 30 s;
   "timers": 300 periodic multimedia timers, the first counting its ticks;
   "settings N": a playing DirectSound buffer's volume, pan and frequency
   set N times each;
   "restarts N": a playing DirectSound buffer stopped and played again N
   times;
   "pauses N": a waveOut device paused and restarted N times;
   "music": DirectMusic buffers of 4 GiB and past 1 MiB asked for, then
   300 of 64 KiB, the first packed full, and one more after a release;
   "sequencers": a MIDI file of about 1 MiB opened under new aliases until
   refused or 400 times, the devices closed, then a MIDI file of one empty
   track the same way up to 1,100 times, and once more after a close;
   "ids N": two devices of the small file held while a third is opened and
   closed N times, then the two closed and the first alias opened again.
   Writes C:\MMFLOOD.TXT. */

#include "tests/windows/mm/programs/wave_types.h"
#include "tests/windows/mm/programs/music_types.h"

typedef void(__stdcall* time_proc_t)(unsigned, unsigned, dword_t, dword_t, dword_t);

__declspec(dllimport) unsigned __stdcall timeSetEvent(unsigned, unsigned, time_proc_t, dword_t, unsigned);
__declspec(dllimport) unsigned __stdcall timeKillEvent(unsigned);
__declspec(dllimport) unsigned __stdcall waveOutOpen(dword_t*, unsigned, const wave_format_t*, dword_t, dword_t,
                                                     dword_t);
__declspec(dllimport) unsigned __stdcall waveOutPrepareHeader(dword_t, wave_header_t*, unsigned);
__declspec(dllimport) unsigned __stdcall waveOutWrite(dword_t, wave_header_t*, unsigned);
__declspec(dllimport) unsigned __stdcall waveOutReset(dword_t);
__declspec(dllimport) unsigned __stdcall waveOutPause(dword_t);
__declspec(dllimport) unsigned __stdcall waveOutRestart(dword_t);
__declspec(dllimport) unsigned __stdcall waveOutClose(dword_t);
__declspec(dllimport) hresult_t __stdcall DirectSoundCreate(void*, void**, void*);
__declspec(dllimport) hresult_t __stdcall CoInitialize(void*);
__declspec(dllimport) hresult_t __stdcall CoCreateInstance(const void*, void*, dword_t, const void*, void**);
__declspec(dllimport) void __stdcall Sleep(dword_t);
__declspec(dllimport) dword_t __stdcall mciSendStringA(const char*, char*, unsigned, void*);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

/* Slots of IDirectSound and IDirectSoundBuffer. */
enum { ds_release = 2, ds_create_buffer = 3 };
enum { b_release = 2, b_status = 9, b_play = 12, b_set_volume = 15, b_set_pan = 16, b_set_frequency = 17, b_stop = 18 };

typedef hresult_t(__stdcall* call1_t)(void*);
typedef hresult_t(__stdcall* call2_t)(void*, dword_t);
typedef hresult_t(__stdcall* call4_t)(void*, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call5_t)(void*, dword_t, dword_t, dword_t, dword_t);

static void* method(void* self, int slot) { return (*(void***)self)[slot]; }
#define CALL(n, self, slot, ...) ((call##n##_t)method(self, slot))(self, __VA_ARGS__)
#define CALL1(self, slot) ((call1_t)method(self, slot))(self)

enum { header_count = 1000, writes = 8000, buffer_count = 100, timer_count = 300 };
/* Slots of IDirectMusic and IDirectMusicBuffer. */
enum { dm_release = 2, dm_create_buffer = 4 };
enum { mb_release = 2, mb_pack_structured = 5 };

enum { music_buffer_count = 300 };
static void* music_buffers[music_buffer_count];

/* The rounds of "settings", "restarts" and "pauses": the number after the
   word. */
static int rounds;

static char samples[65536];
static wave_header_t headers[header_count];
static void* buffers[buffer_count];
static unsigned timers[timer_count];
static volatile dword_t ticks;

static const wave_format_t cd_format = {1, 2, 44100, 176400, 4, 16, 0};

static int argument_is(const char* line, const char* word)
{
    for (const char* p = line; *p; ++p) {
        if (*p != ' ')
            continue;
        const char *a = p + 1, *b = word;
        while (*b && *a == *b)
            ++a, ++b;
        if (*b || (*a && *a != ' '))
            continue;
        for (rounds = 0; *a == ' ' || (*a >= '0' && *a <= '9'); ++a)
            if (*a != ' ')
                rounds = rounds * 10 + (*a - '0');
        return 1;
    }
    return 0;
}

static dword_t open_device(void)
{
    dword_t device = 0;
    put_field("open", waveOutOpen(&device, 0, &cd_format, 0, 0, 0));
    return device;
}

/* The writes past what the device holds are refused, each with the same
   code; after a Reset the device plays on. */
static void flood_waveout(void)
{
    const dword_t device = open_device();
    for (int h = 0; h < header_count; ++h) {
        headers[h].data = samples;
        headers[h].length = sizeof samples;
        waveOutPrepareHeader(device, &headers[h], sizeof headers[h]);
    }
    dword_t accepted = 0, refused = 0, code = 0;
    for (int k = 0; k < writes; ++k) {
        const unsigned result = waveOutWrite(device, &headers[k % header_count], sizeof headers[0]);
        if (result == 0) {
            ++accepted;
        } else {
            ++refused;
            code = result != code && code ? 0xFFFFFFFF : result;
        }
    }
    put_field("refusal", code);
    put(accepted >= 4096 && refused > 0 ? " accepted ok" : " accepted bad");
    put_field("reset", waveOutReset(device));
    headers[0].length = 4410;
    put_field("write", waveOutWrite(device, &headers[0], sizeof headers[0]));
    for (int wait = 0; wait < 100 && !(headers[0].flags & 1); ++wait)
        Sleep(10);
    put_field("done", headers[0].flags & 1);
    put_field("close", waveOutClose(device));
}

static void bad_range(void)
{
    const dword_t device = open_device();
    headers[0].data = samples;
    headers[0].length = 0xFFFFFFF0;
    headers[0].flags = 3;
    put_field("write", waveOutWrite(device, &headers[0], sizeof headers[0]));
    put_field("flags", headers[0].flags);
    put_field("close", waveOutClose(device));
}

static void flood_dsound(void)
{
    void* ds = 0;
    put_field("create", DirectSoundCreate(0, &ds, 0));
    wave_format_t format = cd_format;
    buffer_desc_t desc = {sizeof desc, 0xE0, 65536, 0, &format};
    dword_t made = 0, playing = 0, stopped = 0;
    for (int b = 0; b < buffer_count; ++b) {
        made += CALL(4, ds, ds_create_buffer, (dword_t)&desc, (dword_t)&buffers[b], 0) == 0;
        playing += CALL(4, buffers[b], b_play, 0, 0, 1) == 0;
    }
    Sleep(30000);
    for (int b = 0; b < buffer_count; ++b) {
        dword_t status = 0;
        CALL(2, buffers[b], b_status, (dword_t)&status);
        stopped += status == 5 && CALL1(buffers[b], b_stop) == 0;
        CALL1(buffers[b], b_release);
    }
    put_field("made", made);
    put_field("playing", playing);
    put_field("stopped", stopped);
    put_field("release", CALL1(ds, ds_release));
}

/* One playing buffer whose settings or playing change round after round;
   every call succeeds. */
static void change_dsound(int restarts)
{
    void* ds = 0;
    put_field("create", DirectSoundCreate(0, &ds, 0));
    wave_format_t format = cd_format;
    buffer_desc_t desc = {sizeof desc, 0xE0, 65536, 0, &format};
    void* buffer = 0;
    put_field("made", CALL(4, ds, ds_create_buffer, (dword_t)&desc, (dword_t)&buffer, 0));
    put_field("playing", CALL(4, buffer, b_play, 0, 0, 1));
    dword_t failed = 0;
    if (restarts) {
        for (int k = 0; k < rounds; ++k)
            failed += (CALL1(buffer, b_stop) != 0) + (CALL(4, buffer, b_play, 0, 0, 1) != 0);
    } else {
        for (int k = 0; k < rounds; ++k) {
            failed += CALL(2, buffer, b_set_volume, -(dword_t)(k % 10000)) != 0;
            failed += CALL(2, buffer, b_set_pan, (dword_t)(k % 20001 - 10000)) != 0;
            failed += CALL(2, buffer, b_set_frequency, 22050 + k % 1000) != 0;
        }
    }
    put_field("failed", failed);
    put_field("stopped", CALL1(buffer, b_stop));
    CALL1(buffer, b_release);
    put_field("release", CALL1(ds, ds_release));
}

static void pause_waveout(void)
{
    const dword_t device = open_device();
    dword_t failed = 0;
    for (int k = 0; k < rounds; ++k)
        failed += (waveOutPause(device) != 0) + (waveOutRestart(device) != 0);
    put_field("failed", failed);
    put_field("close", waveOutClose(device));
}

/* The sizes past what a buffer may take are refused; the buffers made
   stop at what all may hold together, and a release makes room again. */
static void music_buffers_flood(void)
{
    CoInitialize(0);
    void* music = 0;
    put_field("music", CoCreateInstance(&clsid_directmusic, 0, 1, &iid_idirectmusic, &music));
    /* DMUS_BUFFERDESC, cbBuffer at offset 24. */
    dword_t desc[10] = {sizeof desc, 0, 0, 0, 0, 0, 0xFFFFFFFF};
    void* buffer = 0;
    put_field("huge", CALL(4, music, dm_create_buffer, (dword_t)desc, (dword_t)&buffer, 0));
    desc[6] = 0x100001;
    put_field("over", CALL(4, music, dm_create_buffer, (dword_t)desc, (dword_t)&buffer, 0));
    desc[6] = 0x10000;
    dword_t made = 0, packed = 0;
    while (made < music_buffer_count &&
           CALL(4, music, dm_create_buffer, (dword_t)desc, (dword_t)&music_buffers[made], 0) == 0)
        ++made;
    put_field("made", made);
    while (CALL(5, music_buffers[0], mb_pack_structured, 0, 0, 1, 0x00403C90) == 0)
        ++packed;
    put_field("packed", packed);
    CALL1(music_buffers[0], mb_release);
    put_field("again", CALL(4, music, dm_create_buffer, (dword_t)desc, (dword_t)&music_buffers[0], 0));
    for (dword_t b = 0; b < made; ++b)
        CALL1(music_buffers[b], mb_release);
    put_field("release", CALL1(music, dm_release));
}

static void __stdcall count_tick(unsigned id, unsigned message, dword_t user, dword_t a, dword_t b)
{
    (void)id, (void)message, (void)user, (void)a, (void)b;
    ++ticks;
}

static void __stdcall never(unsigned id, unsigned message, dword_t user, dword_t a, dword_t b)
{
    (void)id, (void)message, (void)user, (void)a, (void)b;
}

/* Past the machine's slots a timer is refused; the ones made go on, and a
   slot freed is taken again. */
static void flood_timers(void)
{
    dword_t made = 0;
    timers[0] = timeSetEvent(10, 1, count_tick, 0, 1);
    for (int t = 1; t < timer_count; ++t)
        made += (timers[t] = timeSetEvent(60000, 1, never, 0, 1)) != 0;
    put_field("last", timers[timer_count - 1]);
    put(timers[0] != 0 && made >= 200 && made < timer_count - 1 ? " made ok" : " made bad");
    Sleep(200);
    put(ticks >= 19 && ticks <= 21 ? " ticks ok" : " ticks bad");
    put_field("kill", timeKillEvent(timers[1]));
    timers[1] = timeSetEvent(60000, 1, never, 0, 1);
    put(timers[1] != 0 ? " again ok" : " again bad");
    dword_t kills = 0;
    for (int t = 0; t < timer_count; ++t)
        kills += timers[t] != 0 && timeKillEvent(timers[t]) == 0;
    put(kills == made + 1 ? " killed ok" : " killed bad");
}

/* A format 0 file of one track: `notes` note-ons at one time, then the
   track's end. */
enum { big_notes = 262136 };
static unsigned char midi_file[22 + 4 * big_notes + 4];

static void write_midi(const char* path, dword_t notes)
{
    static const unsigned char head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k'};
    unsigned char* at = midi_file;
    for (unsigned k = 0; k < sizeof head; ++k)
        *at++ = head[k];
    const dword_t length = 4 * notes + 4;
    for (int shift = 24; shift >= 0; shift -= 8)
        *at++ = (unsigned char)(length >> shift);
    for (dword_t k = 0; k < notes; ++k) {
        at[0] = 0, at[1] = 0x90, at[2] = 0x40, at[3] = 0x40;
        at += 4;
    }
    at[0] = 0, at[1] = 0xFF, at[2] = 0x2F, at[3] = 0;
    void* file = CreateFileA(path, 0x40000000, 0, 0, 2, 0x80, 0);
    dword_t written = 0;
    WriteFile(file, midi_file, 22 + length, &written, 0);
    CloseHandle(file);
}

/* "open|close PATH alias aNNNNN" for device k. */
static dword_t sequencer(const char* verb, const char* path, dword_t k)
{
    char command[64];
    int n = 0;
    for (const char* p = verb; *p; ++p)
        command[n++] = *p;
    command[n++] = ' ';
    for (const char* p = path; *p; ++p)
        command[n++] = *p;
    const char* alias = path[0] ? " alias a" : "a";
    for (const char* p = alias; *p; ++p)
        command[n++] = *p;
    for (int shift = 16; shift >= 0; shift -= 4)
        command[n++] = "0123456789abcdef"[(k >> shift) & 15];
    command[n] = 0;
    return mciSendStringA(command, 0, 0, 0);
}

/* Opens the file under new aliases until refused or `most` are open:
   the count, the refusal, and every device closed again unless `keep`. */
static dword_t open_until_refused(const char* path, dword_t most, int keep)
{
    dword_t made = 0, error = 0;
    while (made < most && (error = sequencer("open", path, made)) == 0)
        ++made;
    put_field("made", made);
    put_field("error", error);
    if (!keep)
        for (dword_t k = 0; k < made; ++k)
            sequencer("close", "", k);
    return made;
}

static void flood_sequencers(void)
{
    write_midi("C:\BIG.MID", big_notes);
    open_until_refused("C:\BIG.MID", 400, 0);
    write_midi("C:\SMALL.MID", 0);
    open_until_refused("C:\SMALL.MID", 1100, 1);
    put_field("closed", sequencer("close", "", 0));
    put_field("again", sequencer("open", "C:\SMALL.MID", 0));
}

/* Past 65,536 opens the ids start again: a device still held keeps its
   id, its alias and its close. */
static void cycle_ids(void)
{
    write_midi("C:\\SMALL.MID", 0);
    put_field("held", sequencer("open", "C:\\SMALL.MID", 0) | sequencer("open", "C:\\SMALL.MID", 1));
    dword_t failed = 0;
    for (int k = 0; k < rounds; ++k)
        failed |= sequencer("open", "C:\\SMALL.MID", 2) | sequencer("close", "", 2);
    put_field("cycled", failed);
    put_field("closed", sequencer("close", "", 0) | sequencer("close", "", 1));
    put_field("again", sequencer("open", "C:\\SMALL.MID", 0));
}

void entry(void)
{
    const char* line = GetCommandLineA();
    if (argument_is(line, "waveout"))
        flood_waveout();
    else if (argument_is(line, "range"))
        bad_range();
    else if (argument_is(line, "dsound"))
        flood_dsound();
    else if (argument_is(line, "timers"))
        flood_timers();
    else if (argument_is(line, "settings"))
        change_dsound(0);
    else if (argument_is(line, "restarts"))
        change_dsound(1);
    else if (argument_is(line, "pauses"))
        pause_waveout();
    else if (argument_is(line, "music"))
        music_buffers_flood();
    else if (argument_is(line, "sequencers"))
        flood_sequencers();
    else if (argument_is(line, "ids"))
        cycle_ids();
    put("\r\n");
    write_report("C:\\MMFLOOD.TXT");
    ExitProcess(0);
}
