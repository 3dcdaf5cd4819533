/* MCI, aux and the joystick from a guest's side: a sequencer opened by
   string under an alias for SONG.MID, played, waited for, stopped and
   closed; the CD audio device by messages in TMSF with its tracks, length
   of track 2 and mode asked for, played from track 2 to 3 for a second,
   stopped and closed; the aux
   volume set and read back; the joystick's count and position.
   Writes C:\MMMCI.TXT. */

#include "tests/windows/guest_report.h"

typedef struct {
    dword_t callback, device_id;
    const char *type, *element, *alias;
} open_parms_t;

typedef struct {
    dword_t callback, from, to;
} play_parms_t;

typedef struct {
    dword_t callback, time_format, audio;
} set_parms_t;

typedef struct {
    dword_t callback, value, item, track;
} status_parms_t;

__declspec(dllimport) dword_t __stdcall mciSendStringA(const char*, char*, unsigned, void*);
__declspec(dllimport) dword_t __stdcall mciSendCommandA(dword_t, unsigned, dword_t, void*);
__declspec(dllimport) unsigned __stdcall auxGetNumDevs(void);
__declspec(dllimport) unsigned __stdcall auxSetVolume(unsigned, dword_t);
__declspec(dllimport) unsigned __stdcall auxGetVolume(unsigned, dword_t*);
__declspec(dllimport) unsigned __stdcall joyGetNumDevs(void);
__declspec(dllimport) unsigned __stdcall joyGetPos(unsigned, dword_t*);
__declspec(dllimport) void __stdcall Sleep(dword_t);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

static dword_t status(dword_t id, dword_t flags, dword_t item, dword_t track)
{
    status_parms_t parms = {0, 0xEEEEEEEE, item, track};
    const dword_t error = mciSendCommandA(id, 0x814, flags, &parms);
    return error ? error : parms.value;
}

void entry(void)
{
    put_field("open", mciSendStringA("open SONG.MID alias song", 0, 0, 0));
    put_field("play", mciSendStringA("play song", 0, 0, 0));
    Sleep(1500);
    put_field("stop", mciSendStringA("stop song", 0, 0, 0));
    put_field("close", mciSendStringA("close song", 0, 0, 0));
    put_field("closed", mciSendStringA("stop song", 0, 0, 0));
    put("\r\n");

    open_parms_t open = {0, 0, "cdaudio", 0, "cd"};
    put_field("cdopen", mciSendCommandA(0, 0x803, 0x2400, &open));
    put_field("id", open.device_id);
    set_parms_t set = {0, 10, 0};
    put_field("tmsf", mciSendCommandA(open.device_id, 0x80D, 0x400, &set));
    put_field("tracks", status(open.device_id, 0, 3, 0));
    put_field("length2", status(open.device_id, 0x10, 1, 2));
    put_field("mode", status(open.device_id, 0, 4, 0));
    play_parms_t play = {0, 2, 3};
    put_field("cdplay", mciSendCommandA(open.device_id, 0x806, 0xC, &play));
    Sleep(1000);
    put_field("cdstop", mciSendCommandA(open.device_id, 0x808, 0, 0));
    put_field("cdclose", mciSendCommandA(open.device_id, 0x804, 0, 0));
    put_field("gone", mciSendCommandA(open.device_id, 0x804, 0, 0));
    put("\r\n");

    dword_t volume = 0;
    put_field("auxdevs", auxGetNumDevs());
    put_field("auxset", auxSetVolume(0, 0x8000FFFF));
    put_field("auxget", auxGetVolume(0, &volume));
    put_field("volume", volume);
    dword_t position[4] = {0, 0, 0, 0};
    put_field("joydevs", joyGetNumDevs());
    put_field("joypos", joyGetPos(0, position));
    put_field("x", position[0]);
    put_field("buttons", position[3]);
    put("\r\n");
    write_report("C:\\MMMCI.TXT");
    ExitProcess(0);
}
