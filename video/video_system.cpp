#include "video/video_system.h"

#include "host/os_interface.h"
#include "machine/system.h"
#include "video/video_device.h"

#include <algorithm>
#include <mutex>

video_system_t::video_system_t(system_t& machine)
{
    const uint64_t period = machine.ticks_per_second / 60;
    retrace_timer = machine.timers.add_timer("video-retrace", [this](uint8_t, uint64_t) {
        ++retraces;
        update(false);
    });
    machine.timers.set_timer(retrace_timer, machine.host->now() + period, period);
}

void video_system_t::update(bool force)
{
    ++updates;
    if (force)
        frame.redraw_requested = true;
}

uint64_t video_system_t::native_size()
{
    std::lock_guard hold(frame.lock);
    return frame.width | static_cast<uint64_t>(frame.height) << 32;
}

namespace {

uint32_t scale_of(uint32_t mode) { return mode == 0 ? 1 : mode <= 2 ? 2 : mode <= 4 ? 3 : 4; }

} // namespace

uint64_t video_system_t::output_size(uint32_t mode, bool stretch)
{
    std::lock_guard hold(frame.lock);
    if (frame.bpp == 32)
        return frame.width | static_cast<uint64_t>(frame.height) << 32;
    const uint64_t scale = scale_of(mode);
    const uint64_t height = frame.height * scale * (stretch ? 6 : 5) / 5;
    return frame.width * scale | height << 32;
}

bool video_system_t::convert(uint32_t mode, bool stretch, uint32_t* destination, uint32_t dest_pitch, bool force)
{
    if (!frame.frame_ready.exchange(false) && !force)
        return false;
    const uint64_t size = output_size(mode, stretch);
    std::lock_guard hold(frame.lock);
    const uint32_t width = static_cast<uint32_t>(size), height = static_cast<uint32_t>(size >> 32);
    const uint32_t scale = frame.bpp == 32 ? 1 : scale_of(mode);
    // Nearest source pixel; the picture's own rows and columns replicated.
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t source_y = std::min<uint32_t>((stretch ? y * 5 / 6 : y) / scale, frame.height - 1u);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t index = frame.pixels[(source_y + 8) * frame.pitch + x / scale + 8];
            destination[y * dest_pitch + x] = frame.palette[index];
        }
    }
    return true;
}
