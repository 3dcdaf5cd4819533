#pragma once

// The records of MCI devices: the base every device shares, CD audio on the
// machine's CD-ROM drive and a sequencer playing a MIDI file. The MCI
// functions act on them by `type`; nothing but the destructor is virtual.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/cdda_backend.h"
#include "audio/midi_stream.h"
#include "lib/midi/reader.h"
#include "lib/string.h"

class cdda_generator_t;

namespace windows {

using ustring_t = zul::string_t<char16_t>;

class mci_device_t {
public:
    static constexpr uint32_t devtype_cd_audio = 516;
    static constexpr uint32_t devtype_waveaudio = 522;
    static constexpr uint32_t devtype_sequencer = 523;

    mci_device_t(uint32_t type, const ustring_t& type_name, const ustring_t& element);
    virtual ~mci_device_t() = default;

    uint32_t type;
    uint8_t left_muted = 0;
    uint8_t right_muted = 0;
    uint32_t id = 0;
    // An MCI_FORMAT_* value, stored by MCI_SET unchecked.
    uint32_t time_format = 0;
    // Host ticks at which sequencer playback last started.
    uint64_t play_start = 0;
    ustring_t type_name;
    ustring_t element;
    // The type name, then "!" and the element when there is one.
    ustring_t name;
    ustring_t alias;
};

class mci_cdaudio_t : public mci_device_t {
public:
    // The generator belongs to the machine: a disc still playing when the
    // device closes goes on.
    explicit mci_cdaudio_t(cdda_generator_t* cdda);

    // The start sector of track `track` in `table`, whose last entry is the
    // lead-out; tracks 0 and 1 both start at entry 0, and tracks past the
    // end at the lead-out. An empty table gives 0. Numbers are taken modulo
    // 256, as the disc's track numbers are bytes.
    static int32_t track_start(const std::vector<cdda_backend_t::track_t>& table, uint32_t track);

    cdda_generator_t* cdda;
};

class mci_sequencer_file_t : public mci_device_t {
public:
    struct track_cursor_t {
        static constexpr uint32_t ended = 0xFFFFFFFF;

        // Ticks from the current position to `event`; `ended` after End of Track.
        uint32_t wait = 0;
        zul::midi::event_t event;
        zul::midi::event_stream_t stream;
    };

    struct playback_t {
        // Every track's cursor at its first event.
        explicit playback_t(const zul::midi::reader_t& file);

        uint64_t ticks_per_quarter = 0;
        // Ticks since the tempo reference point.
        uint32_t ticks = 0;
        // Microseconds per quarter note: 60 bpm until a tempo event.
        uint64_t tempo = 1000000;
        // Microseconds from the start of playback to the tempo reference point.
        uint64_t base_us = 0;
        std::vector<track_cursor_t> cursors;
    };

    // Takes every complete message out of the queue; empty without a MIDI
    // device, when playback keeps time but sends nothing.
    using midi_sink_t = std::function<void(midi_stream_t&)>;

    explicit mci_sequencer_file_t(const ustring_t& path);

    // Sends every event due by host time `now`, in time order and track
    // by track within one tick, however late the call (a burst, never a
    // skip); an idle device does nothing. Lowers `next_wake` to the host time of the next event; after
    // the last track ends, playback is dropped without sending anything.
    void advance(uint64_t now, uint64_t ticks_per_second, uint64_t& next_wake, const midi_sink_t& sink);

    std::vector<uint8_t> file_bytes;
    // Views into `file_bytes`; null until the file is parsed.
    std::unique_ptr<zul::midi::reader_t> midi_file;
    // Set exactly while the device plays.
    std::unique_ptr<playback_t> playback;
    // The bytes on their way to the MIDI generator.
    midi_stream_t midi_out;
};

// 523, 516 or 522 for exactly "sequencer", "cdaudio" or "waveaudio"
// (letter case counts), else 0.
uint32_t mci_device_type_from_name(const ustring_t& name);

} // namespace windows
