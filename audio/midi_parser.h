#pragma once

// Cuts MIDI messages off byte streams as MIDI frames them, and models the
// MT-32 for back ends that are not one: program changes follow the patch
// memory (mirrored from the guest's data sets) and pick General MIDI
// programs, and note-ons on parts without a melodic timbre are dropped.
//
// Framing: F0h opens a System Exclusive message that its own F7h ends (at
// most 64 KiB; longer ones are dropped with their data); real-time bytes
// F8h-FFh are removed wherever they stand; any other status byte inside an
// unfinished message drops it. System common messages F1h-F7h are taken
// with their data and dropped; they and System Exclusive clear the running
// status.

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/midi_stream.h"

class midi_parser_t {
public:
    // Receives each message: a short one packed as status | data1 << 8 |
    // data2 << 16, or a System Exclusive one in the payload under word
    // 41F0h (Roland) or F0h.
    using queue_t = std::function<void(uint64_t word, std::vector<uint8_t>&& payload)>;

    explicit midi_parser_t(queue_t queue_event);

    // Queues at most one message from the front of `stream`; an unfinished
    // message stays. `mode` is the back end's (midi_backend_t). True when
    // something was queued.
    bool parse_stream(midi_stream_t& stream, uint8_t mode);
    // All Notes Off, then All Sound Off, on every channel: 32 messages.
    void all_notes_off(uint8_t mode);

    static constexpr size_t max_sysex = 0x10000;
    // MT-32 timbre index (group x 64 + number) to General MIDI program.
    static const uint8_t mt32_to_gm[128];

    // Only changed under modes 2 and 3.
    uint8_t channel_enabled[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    // The MT-32's patch memory: timbre group, timbre number, key shift, fine
    // tune, bender range, assign mode, reverb switch, reserved.
    uint8_t patches[128][8];

private:
    enum class step_t { wait, queued, dropped };
    step_t take_message(midi_stream_t& stream, uint8_t mode);
    step_t take_sysex(midi_stream_t& stream, uint8_t mode);
    bool program_change(uint8_t status, uint8_t program, uint8_t mode);
    void update_patches(const std::vector<uint8_t>& message);

    queue_t queue;
};
