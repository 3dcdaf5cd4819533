/* DirectSound from a guest's side: the one device enumerated twice over
   the same block; a looping buffer filled once; one refilled at two
   notifications from a long sequence; volume -1,000 with pan +1,000;
   SetFrequency(22,050); sixteen buffers of constant levels playing at
   once; then the refusals of a bad format and an oversized Lock. Writes
   C:\MMDSOUND.TXT. */

#include "tests/windows/mm/programs/wave_types.h"

/* Drives DirectSound through raw vtable slots and gathers the results as text, which entry()
   writes out once at the end. entry() runs its stages in a fixed order: the device object made
   first serves every buffer, and the looping buffer lives until the last stage, which needs it for
   the refused calls. Buffers come from make_buffer() and are given back through their release
   slot. CALL and CALL1 fetch a method from the object's table and pass the object as its first
   argument. */
typedef struct {
    dword_t data1;
    word_t data2, data3;
    unsigned char data4[8];
} guid_t;

typedef struct {
    dword_t offset;
    void* event;
} notify_position_t;

typedef int(__stdcall* enumerate_t)(const guid_t*, const char*, const char*, void*);

__declspec(dllimport) hresult_t __stdcall DirectSoundCreate(void*, void**, void*);
__declspec(dllimport) hresult_t __stdcall DirectSoundEnumerateA(enumerate_t, void*);
__declspec(dllimport) void* __stdcall CreateEventA(void*, int, int, const char*);
__declspec(dllimport) dword_t __stdcall WaitForSingleObject(void*, dword_t);
__declspec(dllimport) void __stdcall Sleep(dword_t);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

static const guid_t iid_notify = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

/* Slots of IDirectSound, IDirectSoundBuffer and IDirectSoundNotify. */
enum { ds_release = 2, ds_create_buffer = 3, ds_cooperative = 6 };
enum { b_query = 0, b_release = 2, b_position = 4, b_format = 5, b_status = 9, b_lock = 11, b_play = 12,
       b_set_format = 14, b_volume = 15, b_pan = 16, b_frequency = 17, b_stop = 18, b_unlock = 19 };
enum { n_release = 2, n_positions = 3 };

/* The number counts the object itself. Under __stdcall the callee pops its arguments, so a type
   with the wrong count would unbalance the stack. */
typedef hresult_t(__stdcall* call1_t)(void*);
typedef hresult_t(__stdcall* call2_t)(void*, dword_t);
typedef hresult_t(__stdcall* call3_t)(void*, dword_t, dword_t);
typedef hresult_t(__stdcall* call4_t)(void*, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call5_t)(void*, dword_t, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call8_t)(void*, dword_t, dword_t, dword_t, dword_t, dword_t, dword_t, dword_t);

/* The object's first field points to its table of methods. */
static void* method(void* self, int slot) { return (*(void***)self)[slot]; }
#define CALL(n, self, slot, ...) ((call##n##_t)method(self, slot))(self, __VA_ARGS__)
/* Separate from CALL because an empty argument list there would leave a trailing comma after self. */
#define CALL1(self, slot) ((call1_t)method(self, slot))(self)



static void* ds;
static int enumerated;
static const guid_t* first_guid;

static int same(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

/* Counts the devices, keeps the first GUID and checks the names. */
static int __stdcall enumerate(const guid_t* guid, const char* description, const char* module, void* context)
{
    ++enumerated;
    if (!first_guid)
        first_guid = guid;
    /* A mismatch adds 100, so two good callbacks give 2, while one bad one gives 102. Comparing
       pointers, not contents, requires the second enumeration to hand out the same GUID block. */
    if (guid != first_guid || guid->data1 != 0x12345678 || guid->data4[7] != 3 || context != &enumerated ||
        !same(description, "Emulator") || !same(module, "Emulated dsound driver"))
        enumerated += 100;
    /* Zero ends a DirectSound enumeration, so each run counts one device at most. */
    return 0;
}

/* Returns 0 when creation is refused, which the badrate check relies on. For 2 channels, 44,100 Hz
   and 16 bits the format works out at 176,400 bytes a second and 4 bytes a frame. */
static void* make_buffer(dword_t bytes, word_t channels, dword_t rate, word_t bits)
{
    wave_format_t format = {1, channels, rate, rate * channels * bits / 8, (word_t)(channels * bits / 8), bits, 0};
    buffer_desc_t desc = {sizeof desc, 0xE0, bytes, 0, &format};
    void* buffer = 0;
    if (CALL(4, ds, ds_create_buffer, (dword_t)&desc, (dword_t)&buffer, 0) != 0)
        return 0;
    return buffer;
}

/* Fills `bytes` at `offset` with the sequence starting at `first`. */
static void fill(void* buffer, dword_t offset, dword_t bytes, dword_t first)
{
    unsigned char *one = 0, *two = 0;
    dword_t size_one = 0, size_two = 0;
    /* Lock hands back two spans when the range wraps past the buffer's end. The second continues
       the sequence at first + size_one, and both go back to Unlock as they came. */
    CALL(8, buffer, b_lock, offset, bytes, (dword_t)&one, (dword_t)&size_one, (dword_t)&two, (dword_t)&size_two, 0);
    for (dword_t i = 0; i < size_one; ++i)
        one[i] = (unsigned char)(first + i);
    for (dword_t i = 0; i < size_two; ++i)
        two[i] = (unsigned char)(first + size_one + i);
    CALL(5, buffer, b_unlock, (dword_t)one, size_one, (dword_t)two, size_two);
}

void entry(void)
{
    put_field("enumerate", DirectSoundEnumerateA(enumerate, &enumerated));
    put_field("again", DirectSoundEnumerateA(enumerate, &enumerated));
    put_field("devices", enumerated);
    put_field("create", DirectSoundCreate(0, &ds, 0));
    put_field("level", CALL(3, ds, ds_cooperative, 0, 2));

    /* One lead ahead of the clock, so a 1 s looping buffer keeps playing. */
    void* looping = make_buffer(176400, 2, 44100, 16);
    fill(looping, 0, 176400, 0);
    put_field("play", CALL(4, looping, b_play, 0, 0, 1));
    Sleep(100);
    dword_t status = 0, play = 0, write = 0;
    CALL(2, looping, b_status, (dword_t)&status);
    CALL(3, looping, b_position, (dword_t)&play, (dword_t)&write);
    put_field("status", status);
    /* At 176,400 bytes a second, 100 ms is 17,640 bytes, and the range leaves some slack around
       that. The write cursor must lead by exactly 7,056 bytes, which is 40 ms. */
    put(play >= 17000 && play <= 19000 && write == play + 7056 ? " cursors ok" : " cursors bad");
    put_field("volume", CALL(2, looping, b_volume, (dword_t)-1000));
    put_field("pan", CALL(2, looping, b_pan, 1000));
    put_field("frequency", CALL(2, looping, b_frequency, 22050));
    wave_format_t format;
    dword_t written = 0;
    /* Read after the frequency change, so the report shows what rate the format gives then. */
    CALL(4, looping, b_format, (dword_t)&format, sizeof format, (dword_t)&written);
    put_field("rate", format.rate);
    put_field("stop", CALL1(looping, b_stop));
    CALL(2, looping, b_status, (dword_t)&status);
    put_field("stopped", status);
    put("\r\n");

    /* Refilled half by half at two notifications. */
    void* streamed = make_buffer(8820, 1, 22050, 8);
    void* notify = 0;
    put_field("query", CALL(3, streamed, b_query, (dword_t)&iid_notify, (dword_t)&notify));
    /* Auto-reset events: each successful wait consumes its signal, so the next round on the same
       half needs a new one. */
    void* halves[2] = {CreateEventA(0, 0, 0, 0), CreateEventA(0, 0, 0, 0)};
    /* These are the last bytes of the two 4,410-byte halves, so each event comes as its half has
       been played and can be overwritten. */
    notify_position_t positions[2] = {{4409, halves[0]}, {8819, halves[1]}};
    put_field("positions", CALL(3, notify, n_positions, 2, (dword_t)positions));
    dword_t sequence = 0;
    fill(streamed, 0, 8820, sequence);
    sequence += 8820;
    CALL(4, streamed, b_play, 0, 0, 1);
    int refills = 0;
    for (int round = 0; round < 6; ++round) {
        const int half = round & 1;
        /* A timeout or failure ends the loop early, and the refill count then falls short of 6. */
        if (WaitForSingleObject(halves[half], 5000) != 0)
            break;
        /* The sequence runs on across halves and is cut to a byte: round 0 starts at 8820, which
           is stored as 116. */
        fill(streamed, half * 4410, 4410, sequence);
        sequence += 4410;
        ++refills;
    }
    put_field("refills", refills);
    CALL1(streamed, b_stop);
    put_field("notifyrelease", CALL1(notify, n_release));
    put_field("release", CALL1(streamed, b_release));
    put("\r\n");

    /* Sixteen constant levels at once. */
    void* many[16];
    int made = 0;
    for (int i = 0; i < 16; ++i) {
        many[i] = make_buffer(4410, 1, 22050, 8);
        if (!many[i])
            break;
        unsigned char* one = 0;
        dword_t size_one = 0;
        /* Flag 2 locks the entire buffer whatever the size argument says, so 0 is passed and the
           length comes back in size_one. Starting at 0 it cannot wrap, so no second span is asked
           for. */
        CALL(8, many[i], b_lock, 0, 0, (dword_t)&one, (dword_t)&size_one, 0, 0, 2);
        /* 128 is silence in 8-bit audio; the levels run from 132 to 192. Their offsets add up to
           544, over four times full scale. */
        for (dword_t k = 0; k < size_one; ++k)
            one[k] = (unsigned char)(128 + 4 * (i + 1));
        CALL(4, many[i], b_play, 0, 0, 1);
        ++made;
    }
    put_field("playing", made);
    Sleep(50);
    /* Goes up to made, since a failed creation ends the loop above with later entries unset. */
    for (int i = 0; i < made; ++i) {
        CALL1(many[i], b_stop);
        CALL1(many[i], b_release);
    }
    put("\r\n");

    /* The refusals. */
    put_field("badrate", (dword_t)(make_buffer(4000, 2, 50, 16) == 0));
    unsigned char *one = 0, *two = 0;
    dword_t size_one = 0, size_two = 0;
    /* One byte more than the buffer's 176,400. */
    put_field("biglock", CALL(8, looping, b_lock, 0, 176401, (dword_t)&one, (dword_t)&size_one, (dword_t)&two,
                              (dword_t)&size_two, 0));
    /* Four bits per sample is the fault here; the rate is an ordinary one. */
    wave_format_t bad = {1, 1, 44100, 0, 0, 4, 0};
    put_field("badformat", CALL(2, looping, b_set_format, (dword_t)&bad));
    put_field("badfrequency", CALL(2, looping, b_frequency, 1));
    CALL1(looping, b_release);
    put_field("dsrelease", CALL1(ds, ds_release));
    put("\r\n");

    write_report("C:\\MMDSOUND.TXT");
    ExitProcess(0);
}
