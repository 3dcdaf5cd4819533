#pragma once

#include <cstdint>
#include <list>

#include "lib/midi/event_stream.h"
#include "lib/safe_buffer.h"
#include "lib/string.h"

namespace zul::midi {

// What occurs in a track (`track_t::flags`).
enum track_flag_t : uint32_t {
    track_note_on = 0x1,
    track_lyric = 0x2,
    track_marker = 0x4,
    track_cue_point = 0x8,
    track_smpte_offset = 0x10,
    track_tempo = 0x20,
    track_later_tempo = 0x40,
    track_key_signature = 0x80,
    track_later_key_signature = 0x100,
    track_time_signature = 0x200,
    track_later_time_signature = 0x400,
};

// One MTrk chunk, scanned once when built for its names and initial
// signatures. `body` views the caller's bytes.
class track_t {
public:
    track_t(const safe_buffer_t& body, uint16_t index);

    safe_buffer_t body;
    uint32_t flags = 0;
    uint16_t index;
    uint16_t sequence_number;
    // Ticks up to the last event before End of Track.
    uint32_t length = 0;
    // Without a tempo event at time 0 the file plays at 60 bpm.
    float tempo_bpm = 60.0f;
    // Sharps (positive) or flats (negative) times 2, plus 1 for minor.
    uint8_t key_signature = 0;
    // Numerator << 16 | denominator.
    uint32_t time_signature = 0x00040004;
    string_t<char> name;
    string_t<char> notice;
    string_t<char> instrument;

private:
    void scan();
    void meta_event(const event_t& event, uint32_t time);
};

// A Standard MIDI File, bare or wrapped in a RIFF "RMID" form. Nothing is
// copied: the caller keeps the bytes alive for as long as the reader and
// every event read from it.
class reader_t {
public:
    // Parses from the view's read offset.
    explicit reader_t(const safe_buffer_t& view);

    safe_buffer_t bytes;
    std::list<track_t> tracks;
    uint16_t track_count = 0;
    // Ticks per quarter note, 1 to 32767.
    uint16_t division = 0;

private:
    void parse_smf(const safe_buffer_t& smf);
};

} // namespace zul::midi
