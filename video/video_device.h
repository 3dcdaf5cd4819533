#pragma once

#include "video/video_bios.h"
#include "video/video_system.h"

#include <memory>

namespace i386 {
class i386_t;
}

// An emulated display. Constructing one makes it the video system's current
// device; the device built last stays current, nothing unregisters it.
class video_device_t {
public:
    explicit video_device_t(video_system_t& video_system);
    video_device_t(const video_device_t&) = delete;
    video_device_t& operator=(const video_device_t&) = delete;
    virtual ~video_device_t() = default;

    // INT 10h from the guest, on the CPU's registers: the display's own
    // BIOS serves it; without one the call is only reported.
    virtual void int10(i386::i386_t& cpu);
    // Draws the emulated screen into the frame (format and palette
    // included); true when the frame's content changed.
    virtual bool render(video_frame_t& frame) = 0;
    // 1 at the start of the vertical retrace, 0 at its end.
    virtual void vsync(int on) = 0;

    video_system_t& video;
    zul::logger_t* const logger;
    // Given by the adapters of a machine with a PC BIOS.
    std::unique_ptr<video_bios_t> bios;
};
