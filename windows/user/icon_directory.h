#pragma once

// Choosing an image from an icon or cursor directory: the group resource's
// 6-byte header and its 14-byte entries, read through `read(offset, bytes,
// count)`, which gives false when the bytes are not there.

#include <cstdint>

namespace windows {

inline constexpr uint32_t lr_monochrome = 1;

// The image id: the first 1-bit entry for LR_MONOCHROME, else the deepest
// (planes x bit count), the earlier of equals; 0 when none fits, for a
// header of the other kind, and when the entries run past the directory.
template <class Reader>
uint32_t choose_directory_image(Reader&& read, bool icon, uint32_t flags)
{
    uint8_t header[6];
    if (!read(0, header, sizeof header))
        return 0;
    const uint32_t kind = uint32_t(header[0] | header[1] << 8 | header[2] << 16 | header[3] << 24);
    if (kind != (icon ? 0x10000u : 0x20000u))
        return 0;
    const uint32_t count = uint32_t(header[4] | header[5] << 8);
    uint32_t chosen = 0, best = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[14];
        if (!read(6 + 14 * i, entry, sizeof entry))
            return 0;
        const uint32_t depth = uint32_t(entry[4] | entry[5] << 8) * uint32_t(entry[6] | entry[7] << 8);
        const uint32_t id = uint32_t(entry[12] | entry[13] << 8);
        if (flags & lr_monochrome) {
            if (depth == 1)
                return id;
        } else if (depth > best) {
            best = depth;
            chosen = id;
        }
    }
    return chosen;
}

} // namespace windows
