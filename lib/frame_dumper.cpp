/*
 * Hashes the visible pixels of each frame handed in and writes a PNG only when the hash differs
 * from the last one kept.
 */
#include "lib/frame_dumper.h"

#include <cstdio>

#include "lib/crc32.h"
#include "lib/exception.h"
#include "lib/png_streamer.h"

namespace zul {

uint32_t frame_crc(const bitmap_t<unsigned int>& frame)
{
    uint32_t running = crc32_initial;
    for (uint32_t y = 0; y < frame.height; ++y)
        running = crc32_update(running, frame.row(y), size_t{frame.width} * sizeof(unsigned int));
    return crc32_final(running);
}

bool frame_dumper_t::dump(const bitmap_t<unsigned int>& frame, const char* configid)
{
    uint32_t crc = frame_crc(frame);
    if (crc == last_crc)
        return false;
    // Stored before the write is tried, so a frame whose file fails is not tried again while it
    // repeats.
    last_crc = crc;

    string_t<char> name;
    name.format("%s-%04d.png", configid, counter++);
    std::printf("#################### Saving %s\n", name.c_str());
    try {
        png_streamer_t png(name.c_str(), frame);
    } catch (const string_exception_t&) {
        // A dump is a diagnostic aid: a full disk must not stop the game.
        return false;
    }
    return true;
}

} // namespace zul
