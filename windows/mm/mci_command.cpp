// mciSendCommand: the six command messages served, their parameter blocks
// read from and written back to guest memory, on the MCI core. The A and W
// forms differ only in how MCI_OPEN's strings are read.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"
#include "windows/mm/mci_device.h"

#include "board/system.h"

#include <array>

namespace windows {

namespace {

constexpr uint32_t mci_open_message = 0x803, mci_close_message = 0x804, mci_play_message = 0x806,
                   mci_stop_message = 0x808, mci_set_message = 0x80D, mci_status_message = 0x814;

constexpr uint32_t mci_from = 4, mci_to = 8;
constexpr uint32_t open_element = 0x200, open_alias = 0x400, open_element_id = 0x800, open_type_id = 0x1000,
                   open_type = 0x2000;
constexpr uint32_t set_time_format = 0x400, set_audio = 0x800, set_off = 0x4000;
constexpr uint32_t audio_all = 0, audio_left = 1, audio_right = 2;

} // namespace

// Open is handled before the device lookup because it has no id yet. The other messages need an
// open device, so an unsupported message sent to an unknown id returns the lookup error and does
// not reach the fatal error at the end.
template <bool wide>
uint32_t windows_process_t::mciSendCommandAW(uint32_t IDDevice, uint32_t uMsg, uint32_t fdwCommand, uint32_t dwParam)
{
    if (uMsg == mci_open_message) {
        // dwCallback, wDeviceID, lpstrDeviceType, lpstrElementName, lpstrAlias.
        std::array<uint32_t, 5> parms;
        read_guest(dwParam, parms.data(), 20);
        uint32_t type = 0;
        ustring_t type_name;
        // With both flags the field holds the numeric type itself, so it must not be read as a
        // string pointer.
        if ((fdwCommand & open_type) && (fdwCommand & open_type_id)) {
            type = parms[2];
        } else if (fdwCommand & open_type) {
            type_name = get_ustring<wide>(parms[2], -1);
            type = mci_device_type_from_name(type_name);
        }
        ustring_t element;
        // A numeric element becomes text: 3 turns into "#3".
        if ((fdwCommand & open_element) && (fdwCommand & open_element_id)) {
            element = u"#";
            for (char digit : std::to_string(parms[3]))
                element += char16_t(digit);
        } else if (fdwCommand & open_element) {
            element = get_ustring<wide>(parms[3], -1);
        }
        // A type string naming no known type is a file whose extension
        // decides.
        if (type == 0 && element.empty())
            element = type_name;
        // The pointer is read only under its flag. An empty alias means none to mci_open, which
        // refuses that for a sequencer.
        const ustring_t alias = fdwCommand & open_alias ? get_ustring<wide>(parms[4], -1) : ustring_t();
        const uint64_t opened = mci_open(type, element, alias);
        // mci_open packs an error in the upper 32 bits and the id in the lower, so a nonzero upper
        // half means no device was opened and the guest's block is left untouched.
        if (opened >> 32)
            return uint32_t(opened >> 32);
        // wDeviceID is 16 bits wide, so the upper half of its dword keeps what the guest had
        // there.
        parms[1] = (parms[1] & 0xFFFF0000) | (opened & 0xFFFF);
        write_guest(dwParam, parms.data(), 20);
        return 0;
    }
    // The id is cut to 16 bits, the width of the map's keys: 0x103E8 finds device 1000 (0x3E8).
    const auto found = mci_devices.find(uint16_t(IDDevice));
    if (found == mci_devices.end())
        return mcierr_file_not_found;
    mci_device_t& device = *found->second;
    switch (uMsg) {
    case mci_close_message: return mci_close(device);
    case mci_play_message: {
        // dwCallback, dwFrom, dwTo.
        std::array<uint32_t, 3> parms;
        read_guest(dwParam, parms.data(), 12);
        // For CD audio, a start of 0 stands for the current position and an end of 0xFFFFFFFF for
        // the lead-out. A sequencer ignores both and starts from the beginning.
        return mci_play(device, fdwCommand & mci_from ? parms[1] : 0, fdwCommand & mci_to ? parms[2] : 0xFFFFFFFF);
    }
    case mci_stop_message: return mci_stop(device);
    case mci_set_message: {
        // dwCallback, dwTimeFormat, dwAudio.
        std::array<uint32_t, 3> parms;
        read_guest(dwParam, parms.data(), 12);
        if (fdwCommand & set_time_format)
            device.time_format = parms[1];
        if (!(fdwCommand & set_audio))
            return 0;
        // Without the off flag the chosen channels are unmuted, so one path serves both on and
        // off.
        const uint8_t off = fdwCommand & set_off ? 1 : 0;
        if (parms[2] == audio_all || parms[2] == audio_left)
            device.left_muted = off;
        if (parms[2] == audio_all || parms[2] == audio_right)
            device.right_muted = off;
        // The mute flags are only stored above; CD audio needs its levels queued again for them to
        // take effect.
        if (device.type == mci_device_t::devtype_cd_audio)
            mci_apply_cd_levels(static_cast<mci_cdaudio_t&>(device));
        return 0;
    }
    case mci_status_message: {
        // dwCallback, dwReturn, dwItem, dwTrack.
        std::array<uint32_t, 4> parms;
        read_guest(dwParam, parms.data(), 16);
        // The command flags go along because mci_STATUS uses the track number only when the track
        // flag is set.
        const uint64_t status = mci_STATUS(device, fdwCommand, parms[2], parms[3]);
        // On an error dwReturn is cleared and the block still written back; the error itself is
        // the return value.
        parms[1] = uint32_t(status >> 32) ? 0 : uint32_t(status);
        write_guest(dwParam, parms.data(), 16);
        return uint32_t(status >> 32);
    }
    default: machine->fatal_error("mciSendCommand: Unsupported command %Xh\n", uMsg);
    }
}

// The template's body is in this source file, so both forms are instantiated here for callers
// elsewhere to link against.
template uint32_t windows_process_t::mciSendCommandAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::mciSendCommandAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
