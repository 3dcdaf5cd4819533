#pragma once

#include <cstdint>

#include "lib/bitmap.h"
#include "lib/string.h"

namespace zul {

// Diagnostic dumps of the video output: each frame that differs from the
// last one saved becomes "<configid>-NNNN.png" in the current folder.
// Frames are told apart by the CRC-32 of their visible pixels. The machine
// keeps one dumper for the whole process, so numbers and the last CRC carry
// over from one game to the next; it is used from one thread at a time.
class frame_dumper_t {
public:
    // Saves `frame` unless it repeats the last frame saved; returns whether
    // a file was written. A file that cannot be written is skipped (its
    // number is used up); other exceptions pass.
    bool dump(const bitmap_t<unsigned int>& frame, const char* configid);

private:
    // 0 at the start, which is also the CRC of an empty frame: empty frames
    // are never saved.
    uint32_t last_crc = 0;
    int counter = 0;
};

// CRC-32 over the first width × 4 bytes of each row, rows in order.
uint32_t frame_crc(const bitmap_t<unsigned int>& frame);

} // namespace zul
