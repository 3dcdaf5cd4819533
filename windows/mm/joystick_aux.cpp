// winmm's joystick and auxiliary-device rows: the host joystick, read at
// each call, as joystick 0, and the CD audio as auxiliary device 0. A
// joystick is never reported unplugged: without one every axis is centred.

#include "windows/core/errors.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/mm/joystick_reading.h"
#include "windows/mm/mci_device.h"

#include "host_port/os_interface.h"
#include "board/system.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace windows {

namespace {

// Bits 6 and 7 of dwFlags; bits 0 to 5 below them each ask joyGetPosEx for one axis.
constexpr uint32_t joy_returnpov = 0x40, joy_returnbuttons = 0x80;

void put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }
void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

} // namespace

// A host joystick without axes counts as no device, yet the calls below still answer for id 0 in
// that case.
uint32_t windows_process_t::joyGetNumDevs() { return owner->joystick_axes ? 1 : 0; }

uint32_t windows_process_t::joyGetDevCapsA(uint32_t uJoyID, uint32_t pjc, uint32_t cbjc)
{
    if (uJoyID != 0)
        return mmsyserr_invalparam;
    const uint32_t axes = owner->joystick_axes;
    // Cleared first, so the fields not set below, such as the axis minimums, read as 0.
    std::array<uint8_t, 404> caps{};
    put16(&caps[0], 0x1234);
    put16(&caps[2], 0x1234);
    std::memcpy(&caps[4], "Joystick", 8);
    // X, Y, Z, then R, U, V: minimum 0, maximum 65535.
    for (uint32_t offset : {40u, 48u, 56u, 76u, 84u, 92u})
        put32(&caps[offset], 65535);
    put32(&caps[60], owner->joystick_buttons);
    put32(&caps[64], 10);
    put32(&caps[68], 1000);
    // The hat bits 0x70 say there is a POV that reports both four directions and continuous
    // angles. The loop maps a third axis to bit 0 (Z), a fourth to bit 1 (R) and so on: 4 axes and
    // a hat give 0x70 | 1 | 2 = 0x73.
    uint32_t flags = owner->joystick_hats ? 0x70 : 0;
    for (uint32_t axis = 3; axis <= 6; ++axis)
        if (axes >= axis)
            flags |= 1u << (axis - 3);
    put32(&caps[96], flags);
    put32(&caps[100], axes);
    put32(&caps[104], axes);
    put32(&caps[108], owner->joystick_buttons);
    std::memcpy(&caps[112], "Joystick", 8);
    std::memcpy(&caps[144], "joystick", 8);
    // A caller passing a smaller structure size gets just the leading part, and the call still
    // succeeds.
    write_guest(pjc, caps.data(), std::min<uint32_t>(cbjc, uint32_t(caps.size())));
    return 0;
}

uint32_t windows_process_t::joyGetPos(uint32_t uJoyID, uint32_t pji)
{
    if (uJoyID != 0)
        return mmsyserr_invalparam;
    input_state_t reading;
    machine->host->joystick_read(&reading);
    std::array<uint32_t, 4> info;
    // An axis beyond the host's count takes the centre without using the reading: with 2 axes, X
    // and Y are converted and Z is 32768.
    for (uint32_t axis = 0; axis < 3; ++axis)
        info[axis] = owner->joystick_axes > axis ? axis_value(reading.axes[axis]) : axis_centre;
    info[3] = reading.buttons;
    write_guest(pji, info.data(), 16);
    return 0;
}

uint32_t windows_process_t::joyGetPosEx(uint32_t uJoyID, uint32_t pji)
{
    if (uJoyID != 0)
        return mmsyserr_invalparam;
    input_state_t reading;
    machine->host->joystick_read(&reading);
    // dwSize, dwFlags, six axes, dwButtons, dwButtonNumber, dwPOV and two
    // reserved words.
    std::array<uint32_t, 13> info{};
    // Just dwSize and dwFlags are taken from the guest. The other fields start at 0, so a field
    // whose flag is not set goes back as 0 instead of keeping the guest's old value.
    read_guest(pji, info.data(), 8);
    const uint32_t flags = info[1];
    for (uint32_t axis = 0; axis < 6; ++axis)
        if (flags & (1u << axis))
            info[2 + axis] = owner->joystick_axes > axis ? axis_value(reading.axes[axis]) : axis_centre;
    if (flags & joy_returnbuttons)
        info[8] = reading.buttons;
    // The mask keeps the index inside the 16-entry table. Up and right together are 1 | 2 = 3,
    // which gives 4500, or 45 degrees.
    if (flags & joy_returnpov)
        info[10] = owner->joystick_hats ? di_hat_to_pov[reading.hats[0] & 15] : 0xFFFF;
    // The guest's own dwSize bounds the write, so a shorter structure is not overrun; a larger one
    // is filled for its first 52 bytes.
    write_guest(pji, info.data(), std::min<uint32_t>(info[0], 52));
    return 0;
}

uint32_t windows_process_t::auxGetNumDevs() { return 1; }

uint32_t windows_process_t::auxGetDevCapsA(uint32_t uDeviceID, uint32_t lpCaps, uint32_t cbCaps)
{
    if (uDeviceID != 0)
        return mmsyserr_invalparam;
    std::array<uint8_t, 48> caps{};
    put16(&caps[0], 0x2345);
    put16(&caps[2], 0x2345);
    put32(&caps[4], 0x10);
    std::memcpy(&caps[8], "CD Audio", 8);
    // Technology 1 is CD audio. Support bits 1 and 2 below announce a volume control with separate
    // left and right levels, which is how auxSetVolume splits its argument.
    put16(&caps[40], 1);
    put32(&caps[44], 3);
    write_guest(lpCaps, caps.data(), std::min<uint32_t>(cbCaps, uint32_t(caps.size())));
    return 0;
}

uint32_t windows_process_t::auxGetVolume(uint32_t, uint32_t lpdwVolume)
{
    // Hands back the full word last set, not the scaled levels, so the guest reads exactly what it
    // wrote.
    write_guest(lpdwVolume, &aux_volume, 4);
    return 0;
}

uint32_t windows_process_t::auxSetVolume(uint32_t, uint32_t dwVolume)
{
    aux_volume = dwVolume;
    // The low word is the left channel and the high word the right, each scaled from 0..65535 to
    // 0..256: 0xFFFF gives 256 and 0x8000 gives 128. Full volume does not fit in a byte, hence the
    // 16-bit levels.
    cd_volume_left = uint16_t((dwVolume & 0xFFFF) * 256 / 65535);
    cd_volume_right = uint16_t((dwVolume >> 16) * 256 / 65535);
    // Devices already open take the new levels now, through mci_apply_cd_levels so that a muted
    // channel stays at 0. One opened later gets them when mci_play applies the levels.
    for (auto& [id, device] : mci_devices)
        if (device->type == mci_device_t::devtype_cd_audio)
            mci_apply_cd_levels(static_cast<mci_cdaudio_t&>(*device));
    return 0;
}

} // namespace windows
