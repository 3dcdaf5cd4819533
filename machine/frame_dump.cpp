// Saving the video frame for diagnosis.

#include "board/system.h"

#include "game/system_desc.h"
#include "lib/bitmap.h"
#include "lib/frame_dumper.h"
#include "video/video_system.h"

#include <mutex>

void system_t::dump_frame()
{
    // Held over the size and the copy, so that both are of one frame.
    std::unique_lock hold(video->frame.lock);
    const uint64_t size = video->output_size(0, false);
    zul::argb_bitmap_t image(static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
    video->convert(0, false, image.pixels.data(), image.stride, true);
    hold.unlock();
    // One dumper for the process: numbers and the last frame carry over from
    // one game to the next.
    static zul::frame_dumper_t dumper;
    dumper.dump(image, desc->configid.c_str());
}
