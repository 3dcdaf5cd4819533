/*
 * Writes a frame's pixel values as hexadecimal text. The dump picks a file name, takes the frame
 * lock, opens the file and then builds and writes one numbered line per row. The pixel depth sets
 * both the digits per pixel and the bytes read for it.
 */
#include "video/screen_text_dump.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::filesystem::path free_name(const std::filesystem::path& folder)
{
    std::filesystem::path path;
    for (unsigned n = 0; n <= 998; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "screen%03u.txt", n);
        path = folder / name;
        // An error here makes `exists` return false, so the name counts as free and a real problem
        // shows up when the file is opened.
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            break;
    }
    return path;
}

// Hex digits per pixel: 4 bpp gives 1, 8 gives 2, 15 gives 4 and 32 gives 8.
unsigned digits_of(uint8_t bpp) { return bpp < 8 ? 1 : bpp == 8 ? 2 : bpp <= 16 ? 4 : 8; }

} // namespace

void dump_screen_text(video_frame_t& frame, const std::filesystem::path& folder)
{
    const std::filesystem::path path = free_name(folder);
    std::lock_guard hold(frame.lock);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "Cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    const unsigned digits = digits_of(frame.bpp);
    const size_t element = digits <= 2 ? 1 : digits / 2;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string line;
    for (uint32_t y = 0; y < frame.height; ++y) {
        char number[16];
        std::snprintf(number, sizeof number, "%3u: ", y);
        line = number;
        // Skips 8 rows and 8 pixels before the picture; `pitch` counts pixels, so the sum is
        // scaled to bytes last.
        const uint8_t* row = frame.pixels.data() + ((y + 8) * size_t{frame.pitch} + 8) * element;
        for (uint32_t x = 0; x < frame.width; ++x) {
            uint32_t value = 0;
            // Fills the low bytes of `value`, which relies on a little-endian host.
            std::memcpy(&value, row + x * element, element);
            for (unsigned d = digits; d-- > 0;)
                line += hex[value >> 4 * d & 0xF];
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file);
    }
    std::fputc('\n', file);
    std::fclose(file);
}
