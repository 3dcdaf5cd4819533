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
    static constexpr uint32_t format_milliseconds = 0, format_msf = 2, format_tmsf = 10;
    uint32_t time_format = format_milliseconds;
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

    // The disc's track table, whose last entry is the lead-out, read through
    // the generator's back end. Numbers are taken modulo 256, as the disc's
    // track numbers are bytes, and nothing past the table is read: an empty
    // table has no tracks and starts everything at 0.
    uint32_t entry_count() const;
    uint32_t tracks() const { return entry_count() ? entry_count() - 1 : 0; }
    // Entry `index`, 0 past the end.
    int32_t entry_start(uint32_t index) const;
    // Tracks 0 and 1 both start at entry 0, tracks past the end at the
    // lead-out.
    int32_t track_start(uint32_t track) const;
    int32_t lead_out() const { return entry_start(entry_count() - 1); }

    // A position given in the device's time format as a sector (0 for
    // milliseconds), and a sector as the MSF packing of the disc time.
    int32_t decode(uint32_t position) const;
    uint32_t format_position(int32_t sector) const;
    // A sector as the TMSF packing of its track and the time within it.
    uint32_t tmsf(int32_t sector) const;
    static uint32_t msf(int32_t sector);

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
