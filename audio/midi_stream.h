#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// MIDI bytes not yet taken by the parser, with the stream's running status.
// One stream is parsed on one thread only.
struct midi_stream_t {
    std::deque<uint8_t> bytes;
    uint8_t running_status = 0;  // 0: none
    // Bytes of an unfinished System Exclusive message already searched for
    // its F7h, so that a message arriving byte by byte is scanned once. A
    // caller that empties `bytes` resets this too.
    size_t sysex_scanned = 0;
};
