#pragma once

#include "video/frame_convert.h"
#include "video/video_frame.h"

#include <atomic>
#include <cstdint>

class system_t;
class video_device_t;
namespace zul {
struct logger_t;
}

// The machine's frame hand-off and the current video device.
// Owns the frame and the 60 Hz vertical-retrace timing: "vsync+" starts the
// retrace at 92 % of each period and "vsync-" ends it; the current device
// hears both and asks for a frame through `update`.
class video_system_t {
public:
    // A frame without a machine (host-side use): no timers.
    video_system_t() = default;
    explicit video_system_t(system_t& machine);
    video_system_t(const video_system_t&) = delete;
    video_system_t& operator=(const video_system_t&) = delete;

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
    // Writes the picture as hexadecimal text into the first free
    // screenNNN.txt of the current folder, for diagnosis.
    void dump_screen_text();

    // Renders when a redraw is pending (with `force`, always) and the host
    // does not hold the frame; otherwise retries 1 ms later unless the next
    // retrace comes first. Emulation thread only.
    void update(bool force);
    // The retrace state for a status port; a whole pulse (or gap) that fell
    // between two reads is reported once as the opposite state.
    bool poll_retrace();
    // The machine's log channel of that name; none without a machine.
    zul::logger_t* logger(const char* name) const;

    system_t* system = nullptr;
    // The display that answers INT 10h and renders frames.
    video_device_t* current = nullptr;
    uint8_t span_timer = 0xFF;
    uint8_t vsync_on_timer = 0xFF;
    uint8_t vsync_off_timer = 0xFF;
    bool in_retrace = false;
    bool retrace_reported = false;
    bool retrace_edge = false;

    video_frame_t frame;
    // The converters' working memory, touched only under the frame lock.
    scale_buffers_t scale_buffers;

    // Figures for the statistics, written here and read and reset by the
    // host without a lock.
    std::atomic<uint32_t> snap_count{0};
    std::atomic<uint32_t> snap_failures{0};
    std::atomic<uint32_t> snap_ticks{0};
};
