// The MCI core of a process: opening, closing, playing, stopping and the
// status of CD audio and sequencer devices, as both mciSendCommand and
// mciSendString drive them. Every command has completed (playback started)
// when it returns; no device ever notifies.

#include "windows/core/errors.h"
#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"
#include "windows/mm/mci_device.h"

#include "audio/cdda_generator.h"
#include "audio/devices/midi.h"
#include "dos/cdrom.h"
#include "host_port/os_interface.h"
#include "board/system.h"

namespace windows {

namespace {

constexpr uint32_t mci_track = 0x10;
constexpr uint32_t mode_stop = 525, mode_play = 526;
constexpr uint32_t track_audio = 1088, track_other = 1089;

uint64_t failed(uint32_t error) { return uint64_t(error) << 32; }

// Each open sequencer keeps its MIDI file and its names until it is
// closed, so a program opening files without closing them would have the
// host keep them all: the open devices of a process are held to a count
// and, files and names together, to a size.
constexpr size_t most_open_devices = 1024;
constexpr uint64_t open_devices_budget = uint64_t(64) << 20;

// A device id is 16 bits to the program (wDeviceID, and every command's
// lookup). Ids count up from 1000 and start there again past 65535,
// passing over those of open devices: a program that opens and closes
// without end never has an id of a device it still holds given to another.
constexpr uint32_t first_device_id = 1000, last_device_id = 0xFFFF;

uint32_t next_device_id(uint32_t id) { return id >= last_device_id ? first_device_id : id + 1; }

// The device's record, its file, and its names, kept by the device and
// again as keys of the process's names.
uint64_t held_bytes(const mci_device_t& device)
{
    uint64_t bytes = sizeof(mci_sequencer_file_t) +
                     (uint64_t(device.type_name.size()) + device.element.size() + device.name.size() +
                      device.alias.size()) * 2 * sizeof(char16_t);
    if (device.type == mci_device_t::devtype_sequencer)
        bytes += static_cast<const mci_sequencer_file_t&>(device).file_bytes.size();
    return bytes;
}

} // namespace

mci_device_t* windows_process_t::mci_device_named(const ustring_t& name)
{
    const auto named = ustring_nocase_map_find(mci_names, name);
    if (named == mci_names.end())
        return nullptr;
    const auto device = mci_devices.find(named->second);
    return device == mci_devices.end() ? nullptr : device->second.get();
}

uint64_t windows_process_t::mci_open(uint32_t type, const ustring_t& element, const ustring_t& alias)
{
    if (type == 0) {
        if (element.empty())
            return failed(mcierr_invalid_device_name);
        const size_t dot = element.rfind(u'.');
        ustring_t extension = dot == ustring_t::npos ? element : element.substr(int32_t(dot) + 1);
        for (char16_t& unit : extension)
            unit = fold_ascii(unit);
        if (extension == u"mid")
            type = mci_device_t::devtype_sequencer;
        else if (extension == u"wav")
            type = mci_device_t::devtype_waveaudio;
        else
            return failed(mcierr_invalid_device_name);
    }
    if (type == mci_device_t::devtype_sequencer) {
        if (element.empty())
            return failed(mcierr_filename_required);
        if (alias.empty())
            return failed(mcierr_new_requires_alias);
    }
    if (!alias.empty() && ustring_nocase_map_find(mci_names, alias) != mci_names.end())
        return failed(mcierr_duplicate_alias);
    std::unique_ptr<mci_device_t> device;
    if (type == mci_device_t::devtype_sequencer) {
        auto sequencer = std::make_unique<mci_sequencer_file_t>(element);
        const dospath_t path = full_dospath(element);
        mci_sequencer_file_t& loading = *sequencer;
        const uint32_t error = async_run("mciSendString(open)", [this, &loading, &path]() -> uint32_t {
            return mci_load_sequencer(loading, path);
        });
        if (error != 0)
            return failed(error);
        device = std::move(sequencer);
    } else if (type == mci_device_t::devtype_cd_audio) {
        const auto open = ustring_nocase_map_find(mci_names, u"cdaudio");
        if (open != mci_names.end())
            return open->second;
        // The drive builds its generator on the emulation thread only, and
        // building it is the slow part; the record itself is no host work.
        device = std::make_unique<mci_cdaudio_t>(machine->cdrom->get_cdda_generator(true));
    } else {
        return failed(mcierr_invalid_device_name);
    }
    device->alias = alias;
    uint64_t held = held_bytes(*device);
    for (const auto& [number, open] : mci_devices)
        held += held_bytes(*open);
    if (mci_devices.size() >= most_open_devices || held > open_devices_budget)
        return failed(mcierr_out_of_memory);
    // At most `most_open_devices` ids are taken, so a free one is near.
    uint32_t id = mci_next_id;
    while (mci_devices.contains(uint16_t(id)))
        id = next_device_id(id);
    mci_next_id = next_device_id(id);
    device->id = id;
    if (!alias.empty())
        mci_names[alias] = uint16_t(id);
    if (!element.empty()) {
        mci_names[element] = uint16_t(id);
        mci_names[device->name] = uint16_t(id);
    } else {
        mci_names[device->type_name] = uint16_t(id);
    }
    mci_devices[uint16_t(id)] = std::move(device);
    return id;
}

uint32_t windows_process_t::mci_close(mci_device_t& device)
{
    if (device.type == mci_device_t::devtype_cd_audio && static_cast<mci_cdaudio_t&>(device).cdda->is_playing())
        return 0;
    mci_stop(device);
    // Only the device's own names go: another device opened on the same
    // element took that name over and keeps it.
    const auto forget = [this, id = uint16_t(device.id)](const ustring_t& name) {
        const auto named = ustring_nocase_map_find(mci_names, name);
        if (named != mci_names.end() && named->second == id)
            mci_names.erase(named);
    };
    forget(device.type_name);
    if (!device.alias.empty())
        forget(device.alias);
    if (!device.element.empty()) {
        forget(device.element);
        forget(device.name);
    }
    for (auto entry = mci_devices.begin(); entry != mci_devices.end(); ++entry) {
        if (entry->second.get() == &device) {
            mci_devices.erase(entry);
            break;
        }
    }
    return 0;
}

uint32_t windows_process_t::mci_stop(mci_device_t& device)
{
    if (device.type == mci_device_t::devtype_cd_audio) {
        cdda_generator_t& cdda = *static_cast<mci_cdaudio_t&>(device).cdda;
        if (cdda.is_playing())
            cdda.queue_event(cdda_backend_t::ev_stop);
    } else if (device.type == mci_device_t::devtype_sequencer) {
        auto& sequencer = static_cast<mci_sequencer_file_t&>(device);
        if (sequencer.playback) {
            if (machine->midi)
                machine->midi->generator.all_notes_off();
            sequencer.playback.reset();
        }
    } else {
        std::wstring name;
        machine->fatal_error("mci_stop: Don't know how to stop %ls", append_utf16_as_wchar(name, device.name).c_str());
    }
    return 0;
}

void windows_process_t::mci_apply_cd_levels(mci_cdaudio_t& device)
{
    const uint16_t left = device.left_muted ? 0 : cd_volume_left;
    const uint16_t right = device.right_muted ? 0 : cd_volume_right;
    device.cdda->queue_event(cdda_backend_t::volume_word(left, right));
    device.cdda->left_volume = left;
    device.cdda->right_volume = right;
}

uint32_t windows_process_t::mci_play(mci_device_t& device, uint32_t from, uint32_t to)
{
    if (device.type == mci_device_t::devtype_sequencer) {
        auto& sequencer = static_cast<mci_sequencer_file_t&>(device);
        sequencer.playback = std::make_unique<mci_sequencer_file_t::playback_t>(*sequencer.midi_file);
        sequencer.play_start = machine->host->now();
        if (!timer_thread)
            timer_thread_init();
        wake_timer_thread();
    } else if (device.type == mci_device_t::devtype_cd_audio) {
        auto& cd = static_cast<mci_cdaudio_t&>(device);
        // A disc without a track table has nothing to play.
        if (cd.entry_count() == 0)
            return 0;
        const uint32_t start = from == 0 ? cd.cdda->play_position() : uint32_t(cd.decode(from));
        const uint32_t end = uint32_t(to == 0xFFFFFFFF ? cd.lead_out() : cd.decode(to));
        cd.cdda->queue_event(cdda_backend_t::play_word(start, end));
        mci_apply_cd_levels(cd);
    } else {
        std::wstring name;
        machine->fatal_error("mci_play: Don't know how to play %ls", append_utf16_as_wchar(name, device.name).c_str());
    }
    return 0;
}

uint64_t windows_process_t::mci_STATUS(mci_device_t& device, uint32_t flags, uint32_t item, uint32_t track)
{
    if (device.type != mci_device_t::devtype_cd_audio)
        machine->fatal_error("mci_STATUS called for unknown device type");
    const auto& cd = static_cast<mci_cdaudio_t&>(device);
    const uint32_t tracks = cd.tracks();
    const bool one_track = flags & mci_track;
    const bool in_range = track >= 1 && track <= tracks;
    const bool msf_kind = cd.time_format == mci_device_t::format_msf || cd.time_format == mci_device_t::format_tmsf;
    switch (item) {
    case 1: // MCI_STATUS_LENGTH
        if (one_track)
            return in_range ? cd.format_position(cd.entry_start(track) - cd.entry_start(track - 1) - 150)
                            : failed(mcierr_outofrange);
        return msf_kind ? mci_cdaudio_t::msf(cd.lead_out() - cd.entry_start(0)) : 0;
    case 2: // MCI_STATUS_POSITION
        if (one_track) {
            if (in_range)
                return cd.format_position(cd.entry_start(track - 1));
            return cd.entry_count() && track == tracks + 1 ? cd.format_position(cd.lead_out())
                                                           : failed(mcierr_outofrange);
        }
        if (!cd.entry_count())
            return 0;
        if (cd.time_format == mci_device_t::format_tmsf)
            return cd.tmsf(int32_t(cd.cdda->play_position()));
        if (cd.time_format == mci_device_t::format_msf)
            return mci_cdaudio_t::msf(int32_t(cd.cdda->play_position()) + 150);
        return 0;
    case 3: // MCI_STATUS_NUMBER_OF_TRACKS
        return tracks;
    case 4: // MCI_STATUS_MODE
        return cd.cdda->is_playing() ? mode_play : mode_stop;
    case 5: // MCI_STATUS_MEDIA_PRESENT
    case 7: // MCI_STATUS_READY
        return 1;
    case 6: // MCI_STATUS_TIME_FORMAT
        return cd.time_format;
    case 8: // MCI_STATUS_CURRENT_TRACK
        return cdrom_t::track_of(*cd.cdda, cd.cdda->play_position());
    case 0x4001: // MCI_CDA_STATUS_TYPE_TRACK
        if (!one_track)
            return failed(mcierr_unsupported_function);
        if (!in_range)
            return failed(mcierr_outofrange);
        return track == 2 ? track_other : track_audio;
    default: machine->fatal_error("mci_STATUS called for unknown function %Xh", item);
    }
}

} // namespace windows
