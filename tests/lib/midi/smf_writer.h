#pragma once

// Builds Standard MIDI Files and RMID wrappers for tests and seeds.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace smf_writer {

using bytes_t = std::vector<uint8_t>;

inline void append(bytes_t& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

inline void append(bytes_t& out, const bytes_t& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

inline void id(bytes_t& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

inline void u32_be(bytes_t& out, uint32_t value)
{
    append(out, {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

inline void u32_le(bytes_t& out, uint32_t value)
{
    append(out, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

// A header chunk of length 6.
inline bytes_t header(uint16_t format, uint16_t tracks, uint16_t division)
{
    bytes_t out;
    id(out, "MThd");
    u32_be(out, 6);
    append(out, {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8),
                 uint8_t(division)});
    return out;
}

// An MTrk chunk of `events`, which should end with End of Track.
inline bytes_t track(const bytes_t& events)
{
    bytes_t out;
    id(out, "MTrk");
    u32_be(out, uint32_t(events.size()));
    append(out, events);
    return out;
}

inline const bytes_t end_of_track = {0x00, 0xFF, 0x2F, 0x00};

// A format-0 file of one track holding `events` then End of Track.
inline bytes_t single_track(const bytes_t& events, uint16_t division = 96)
{
    bytes_t out = header(0, 1, division);
    bytes_t body = events;
    append(body, end_of_track);
    append(out, track(body));
    return out;
}

// A RIFF "RMID" form of the given chunks (already laid out).
inline bytes_t riff(std::string_view form, const bytes_t& chunks)
{
    bytes_t out;
    id(out, "RIFF");
    u32_le(out, uint32_t(chunks.size() + 4));
    id(out, form);
    append(out, chunks);
    return out;
}

inline bytes_t chunk(std::string_view tag, const bytes_t& body)
{
    bytes_t out;
    id(out, tag);
    u32_le(out, uint32_t(body.size()));
    append(out, body);
    return out;
}

} // namespace smf_writer
