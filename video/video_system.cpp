/*
 * Serves the host's side of the frame: it reports sizes and converts the picture into 32-bit
 * pixels. The size query and the conversion make the same output choice, so a destination sized by
 * the first fits the second as long as mode, stretch and frame format stay the same. Both hold the
 * frame lock, which keeps the renderer out meanwhile.
 */
#include "video/video_system.h"

#include "host_port/os_interface.h"
#include "board/system.h"
#include "video/screen_text_dump.h"
#include "video/video_device.h"

#include <mutex>

zul::logger_t* video_system_t::logger(const char* name) const
{
    return system ? system->logger(name) : nullptr;
}

uint64_t video_system_t::native_size()
{
    std::lock_guard hold(frame.lock);
    return frame.width | static_cast<uint64_t>(frame.height) << 32;
}

uint64_t video_system_t::output_size(uint32_t mode, bool stretch)
{
    std::lock_guard hold(frame.lock);
    const output_choice_t choice = choose_output(mode, stretch, frame.bpp, frame.width, frame.height);
    return choice.width | static_cast<uint64_t>(choice.height) << 32;
}

bool video_system_t::convert(uint32_t mode, bool stretch, uint32_t* destination, uint32_t dest_pitch, bool force)
{
    // The exchange stands first so that a forced conversion also uses up the ready flag. It comes
    // before the lock, so a frame finished later raises the flag again.
    if (!frame.frame_ready.exchange(false) && !force)
        return false;
    std::lock_guard hold(frame.lock);
    const output_choice_t choice = choose_output(mode, stretch, frame.bpp, frame.width, frame.height);
    const frame_converter_t converter = find_frame_converter(choice.mode, choice.stretch, frame.bpp);
    // A frame whose buffers do not match its depth is skipped, never overrun.
    const size_t element = frame.bpp <= 8 ? 1 : frame.bpp <= 16 ? 2 : 4;
    // Indexed depths need 512 colours because the dimmed copies follow the first 256.
    const size_t colours = frame.bpp <= 8 ? 512 : frame.bpp <= 16 ? 65536 : 0;
    if (converter && frame.pitch >= frame.width + 16u &&
        frame.pixels.size() >= size_t{frame.pitch} * (frame.height + 16u) * element && frame.palette.size() >= colours)
        converter({frame.pixels.data(), frame.width, frame.height, frame.pitch, frame.palette.data()}, destination,
                  dest_pitch, scale_buffers);
    return true;
}

void video_system_t::dump_screen_text() { ::dump_screen_text(frame); }
