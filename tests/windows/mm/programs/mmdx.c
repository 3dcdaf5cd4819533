/* DirectMusic, DirectPlay and the DirectX setup from a guest's side:
   DirectMusic and its loader made by CoCreateInstance, the default
   collection's instrument, a port playing a packed note and its clock read
   twice; DirectPlay enumerating nothing, a lobby that never launched the
   program and a connection refused; then DirectXSetup, whose box the test
   answers with Return. Writes C:\MMDX.TXT. */

#include "tests/windows/guest_report.h"
#include "tests/windows/mm/programs/music_types.h"

/* Exercises COM objects through numbered vtable slots and gathers return values as report text,
   written once when all is done. entry() initialises COM before music() and play(), because both
   create objects with CoCreateInstance, and uninitialises it after they have released them.
   Release results are reported too, so the order of the releases is part of what the report shows.
   The setup call comes last and blocks until its box is answered. */
static const guid_t clsid_loader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
static const guid_t iid_loader = {0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
static const guid_t iid_collection = {0xD2AC287C, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
static const guid_t gm_collection = {0xF17E8673, 0xC3B4, 0x11D1, {0x87, 0x0B, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
static const guid_t clsid_directplay = {0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
static const guid_t iid_idirectplay3 = {0x133EFE40, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
static const guid_t iid_lobby2a = {0x1BB4AF80, 0xA303, 0x11D0, {0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};

__declspec(dllimport) dword_t __stdcall CoInitialize(void*);
__declspec(dllimport) void __stdcall CoUninitialize(void);
__declspec(dllimport) dword_t __stdcall CoCreateInstance(const guid_t*, void*, dword_t, const guid_t*, void**);
__declspec(dllimport) dword_t __stdcall DirectPlayEnumerateA(void*, void*);
__declspec(dllimport) dword_t __stdcall DirectPlayLobbyCreateA(void*, void**, void*, void*, dword_t);
__declspec(dllimport) dword_t __stdcall DirectXSetup(void*, const char*, dword_t);
__declspec(dllimport) dword_t __stdcall GetTickCount(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

/* Slot `slot` of the object's vtable, called with the object first. */
#define METHOD(object, slot, type) ((type)(*(void***)(object))[slot])

typedef dword_t(__stdcall* call1_t)(void*);
typedef dword_t(__stdcall* call2_t)(void*, void*);
typedef dword_t(__stdcall* call3_t)(void*, void*, void*);
typedef dword_t(__stdcall* call4_t)(void*, void*, void*, void*);
typedef dword_t(__stdcall* call5_t)(void*, void*, void*, void*, void*);
/* Three arguments in all, counting the object; the middle one is a number, such as a patch. */
typedef dword_t(__stdcall* dword2_t)(void*, dword_t, void*);
/* The 64-bit reference time takes the first two numbers, low half first, followed by the channel
   group and the message. */
typedef dword_t(__stdcall* pack_t)(void*, dword_t, dword_t, dword_t, dword_t);
typedef dword_t(__stdcall* settings_t)(void*, dword_t, void*, dword_t*);

/* Never reset, so it adds up the callbacks of both enumerations in play(). */
static int providers;

static int __stdcall on_provider(const guid_t* guid, const char* name, dword_t major, dword_t minor, void* context)
{
    (void)guid, (void)name, (void)major, (void)minor, (void)context;
    ++providers;
    /* Nonzero asks for the enumeration to go on, so every provider would be counted. */
    return 1;
}

static void music(void)
{
    void *music = 0, *loader = 0;
    put_field("music", CoCreateInstance(&clsid_directmusic, 0, 1, &iid_idirectmusic, &music));
    put_field("loader", CoCreateInstance(&clsid_loader, 0, 1, &iid_loader, &loader));

    /* DMUS_OBJECTDESC: its size, DMUS_OBJ_OBJECT and the object's GUID. */
    dword_t desc[212] = {sizeof desc, 1};
    /* The GUID starts at byte 8, after the size and the flags, and fills four entries of the
       array. */
    guid_t* object = (guid_t*)&desc[2];
    *object = gm_collection;
    void *collection = 0, *instrument = 0, *again = 0;
    put_field("collection", METHOD(loader, 3, call4_t)(loader, desc, (void*)&iid_collection, &collection));
    put_field("instrument", METHOD(collection, 3, dword2_t)(collection, 0, &instrument));
    /* Asks for patch 0 again to see whether the same object comes back. Each request holds its own
       reference, so both pointers are released below even when they are equal. */
    METHOD(collection, 3, dword2_t)(collection, 0, &again);
    put_field("same", instrument == again);
    METHOD(instrument, 2, call1_t)(instrument);
    METHOD(again, 2, call1_t)(again);
    put_field("releasecollection", METHOD(collection, 2, call1_t)(collection));
    put_field("releaseloader", METHOD(loader, 2, call1_t)(loader));

    put_field("directsound", METHOD(music, 11, call3_t)(music, 0, 0));
    guid_t port_guid;
    /* The GUID written here selects the port created below. */
    put_field("default", METHOD(music, 10, call2_t)(music, &port_guid));
    /* Just the size is filled in; the zeros after it mark no parameter as set. */
    dword_t port_params[10] = {sizeof port_params};
    void *port = 0, *buffer = 0, *clock = 0;
    put_field("port", METHOD(music, 5, call5_t)(music, &port_guid, port_params, &port, 0));
    /* The 1 is a flag, cast to a pointer to fit call2_t. */
    put_field("activate", METHOD(port, 15, call2_t)(port, (void*)1));
    /* cbBuffer (offset 24): room for a few packed events. */
    dword_t buffer_desc[10] = {sizeof buffer_desc, 0, 0, 0, 0, 0, 4096};
    put_field("buffer", METHOD(music, 4, call4_t)(music, buffer_desc, &buffer, 0));
    /* Note on, channel 1, key 60, velocity 64, at reference time 0. */
    put_field("pack", METHOD(buffer, 5, pack_t)(buffer, 0, 0, 1, 0x00403C90));
    put_field("play", METHOD(port, 3, call2_t)(port, buffer));

    put_field("clock", METHOD(port, 8, call2_t)(port, &clock));
    /* The clock writes 64-bit times, so these must be eight bytes wide. */
    unsigned long long first = 0, second = 0;
    put_field("time", METHOD(clock, 3, call2_t)(clock, &first));
    const dword_t waited_from = GetTickCount();
    /* Spins for about 20 ms. The unsigned subtraction stays right even if the tick count wraps in
       between. */
    while (GetTickCount() - waited_from < 20) {
    }
    METHOD(clock, 3, call2_t)(clock, &second);
    /* Strictly greater: a clock that stood still during the wait reports 0. */
    put_field("rising", second > first);
    METHOD(clock, 2, call1_t)(clock);
    put_field("releasebuffer", METHOD(buffer, 2, call1_t)(buffer));
    put_field("releaseport", METHOD(port, 2, call1_t)(port));
    put_field("releasemusic", METHOD(music, 2, call1_t)(music));
    put("\r\n");
}

static void play(void)
{
    put_field("enumerate", DirectPlayEnumerateA((void*)on_provider, 0));
    put_field("providers", (dword_t)providers);
    void *lobby = 0, *lobby2 = 0;
    put_field("lobby", DirectPlayLobbyCreateA(0, &lobby, 0, 0, 0));
    /* A marker value: if the call leaves the size alone, the report shows 0xAAAA. */
    dword_t size = 0xAAAA;
    /* No buffer is passed, so the call can hand back no more than a size and a result code. */
    put_field("settings", METHOD(lobby, 8, settings_t)(lobby, 0, 0, &size));
    put_field("size", size);
    /* Slot 0 is QueryInterface, which adds a reference for the new pointer; that is why both lobby
       pointers are released. */
    put_field("lobby2", METHOD(lobby, 0, call3_t)(lobby, (void*)&iid_lobby2a, &lobby2));
    put_field("releaselobby", METHOD(lobby, 2, call1_t)(lobby));
    put_field("releaselobby2", METHOD(lobby2, 2, call1_t)(lobby2));

    void* directplay = 0;
    put_field("directplay", CoCreateInstance(&clsid_directplay, 0, 1, &iid_idirectplay3, &directplay));
    put_field("connections",
              METHOD(directplay, 35, call5_t)(directplay, 0, (void*)on_provider, 0, 0));
    /* Still 0 if neither enumeration called back. */
    put_field("providers", (dword_t)providers);
    /* Passes a null connection, the refused case, and reports the code returned. */
    put_field("initialize", METHOD(directplay, 38, call3_t)(directplay, 0, 0));
    put_field("releaseplay", METHOD(directplay, 2, call1_t)(directplay));
    put("\r\n");
}

void entry(void)
{
    put_field("coinit", CoInitialize(0));
    music();
    play();
    /* The box stays until the test presses Return, half a second in. */
    const dword_t shown_at = GetTickCount();
    put_field("setup", DirectXSetup(0, "C:\\", 0));
    /* Half the expected wait is enough to show that the call blocked, and leaves room for timing
       slack. A call that returned at once gives 0. */
    put_field("held", GetTickCount() - shown_at >= 250);
    CoUninitialize();
    write_report("C:\\MMDX.TXT");
    ExitProcess(0);
}
