// The MCI sequencer's share of the process: loading its MIDI file while the
// device opens, and the timer thread's pass that sends what has come due to
// the machine's MIDI generator.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"
#include "windows/mm/mci_device.h"

#include "audio/devices/midi.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "board/system.h"

namespace windows {

namespace {

constexpr uint64_t midi_file_limit = 104857600;

} // namespace

// Runs on the open job's host thread: the device is not registered yet, so
// nothing else reaches it.
uint32_t windows_process_t::mci_load_sequencer(mci_sequencer_file_t& device, const dospath_t& path)
{
    device.file_bytes = filesystem_load_file(*machine->config->filesystems, path, midi_file_limit);
    if (device.file_bytes.empty())
        return mcierr_file_not_found;
    try {
        auto parsed = std::make_unique<zul::midi::reader_t>(
            zul::safe_buffer_t(device.file_bytes.data(), device.file_bytes.size()));
        device.midi_file = std::move(parsed);
    } catch (const zul::string_exception_t&) {
        return mcierr_invalid_file;
    }
    return 0;
}

void windows_process_t::mci_sequencer_tick(uint64_t now, uint64_t ticks_per_second, uint64_t& next_wake)
{
    mci_sequencer_file_t::midi_sink_t sink;
    if (machine->midi) {
        midi_generator_t& generator = machine->midi->generator;
        sink = [&generator](midi_stream_t& queue) {
            while (generator.parse_stream(queue)) {
            }
        };
    }
    for (auto& [id, device] : mci_devices) {
        if (device->type == mci_device_t::devtype_sequencer)
            static_cast<mci_sequencer_file_t&>(*device).advance(now, ticks_per_second, next_wake, sink);
    }
}

} // namespace windows
