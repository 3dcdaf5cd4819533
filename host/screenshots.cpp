/*
 * Saves the current emulated frame as a numbered PNG in a folder per configuration. The frame is
 * copied out under its lock, and the file is written after the lock is released, so slow disk work
 * does not hold up other users of the frame.
 */
#include "game/game_folders.h"
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "lib/bitmap.h"
#include "lib/exception.h"
#include "lib/png_streamer.h"
#include "board/system.h"
#include "video/video_system.h"

#include <system_error>

bool os_interface_sdl_base_t::take_screenshot()
{
    system_t* machine = system.load();
    if (!machine || !machine->video || !machine->config)
        return false;
    menu_stack.clear();
    update_layers(keep_focus);

    video_system_t& video = *machine->video;
    zul::argb_bitmap_t image(1, 1, 16);
    {
        // The emulated frame at its own size: no stretch, no smoothing.
        std::lock_guard hold(video.frame.lock);
        // Width is in the low 32 bits, height in the high 32.
        const uint64_t size = video.output_size(0, false);
        const uint32_t w = static_cast<uint32_t>(size), h = static_cast<uint32_t>(size >> 32);
        // The stride is rounded up to a multiple of 16: 641 becomes 656.
        image = zul::argb_bitmap_t(w, h, (w + 15) & ~15u);
        video.convert(0, false, image.pixels.data(), image.stride, true);
    }

    const zul::string_t<char>& configid = machine->config->definition.configid;
    const std::filesystem::path folder = game_screenshot_root(folders()) / configid.c_str();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::path path;
    // Numbers already on disk are skipped; an error from exists() ends the search instead of
    // looping on.
    do {
        zul::string_t<char> name;
        name.format("%s-%04u.png", configid.c_str(), screenshot_count++);
        path = folder / name.c_str();
    } while (std::filesystem::exists(path, error) && !error);

    try {
        zul::png_streamer_t(path.c_str(), image);
    } catch (const zul::string_exception_t& failure) {
        message_box("PNG WRITE ERROR", failure.what(), "*_O_*K", 'o', nullptr, 0, nullptr);
        return false;
    }
    machine->show_status(-1, ticks_per_second(), "Screenshot saved.");
    return true;
}
