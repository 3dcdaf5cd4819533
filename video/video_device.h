#pragma once

#include "video/video_system.h"

#include <string>
#include <vector>

namespace i386 {
class i386_t;
}

// An emulated display; constructing one makes it the current device.
class video_device_t {
public:
    explicit video_device_t(video_system_t& video_system) { video_system.current = this; }
    video_device_t(const video_device_t&) = delete;
    video_device_t& operator=(const video_device_t&) = delete;
    virtual ~video_device_t() = default;

    // The INT 10h service, on the CPU's registers.
    virtual void int10(i386::i386_t&) { calls.push_back("int10"); }
    // Renders into the frame; true when it changed.
    virtual bool render(video_frame_t&) { return false; }
    // Non-zero at the start of a vertical retrace, 0 at its end.
    virtual void vsync(int) {}

    std::vector<std::string> calls;
};
