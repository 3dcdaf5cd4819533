#pragma once

#include "video/video_frame.h"

#include <cstdint>

class system_t;
class video_device_t;

// The machine's frame hand-off and the current video device.
class video_system_t {
public:
    video_system_t() = default;
    // Adds the retrace timer to the machine's list; it stays armed for the
    // whole run, 60 times a second.
    explicit video_system_t(system_t& machine);

    // Width in the low 32 bits, height in the high 32 bits; takes the frame lock.
    uint64_t native_size();
    // Size of the converted picture for a scale mode (0 copy, 1/3/5 pixel
    // replication by 2/3/4, 2/4/6 the EPX forms) and the 6:5 stretch, packed as
    // `native_size`. 32-bit frames ignore both.
    uint64_t output_size(uint32_t mode, bool stretch);
    // Converts the ready frame (or, with `force`, the current one) into 32-bit
    // pixels at `destination`, `pitch` pixels per row. With the stretch the
    // destination keeps one spare row below the picture. False when nothing
    // was done.
    bool convert(uint32_t mode, bool stretch, uint32_t* destination, uint32_t pitch, bool force);
    // Asks the current device for a frame (with `force`, a redraw).
    void update(bool force);

    video_frame_t frame;
    // The display that answers INT 10h and renders frames.
    video_device_t* current = nullptr;
    uint8_t retrace_timer = 0xFF;
    uint32_t retraces = 0;
    uint32_t updates = 0;

    // Snapshot figures for the statistics, reset by their reader.
    uint32_t snap_count = 0;
    uint32_t snap_failures = 0;
    uint32_t snap_ticks = 0;
};
