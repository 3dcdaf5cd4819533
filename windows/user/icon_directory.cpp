// Choosing an image from an icon or cursor directory: the group resource's
// 6-byte header and its 14-byte entries.

#include "windows/core/windows_process.h"

namespace windows {

namespace {

constexpr uint32_t lr_monochrome = 1;

} // namespace

uint32_t windows_process_t::LookupIconIdFromDirectoryEx(uint32_t presbits, uint32_t fIcon, uint32_t, uint32_t,
                                                        uint32_t Flags)
{
    uint8_t header[6];
    read_guest(presbits, header, sizeof header);
    const uint32_t kind = uint32_t(header[0] | header[1] << 8 | header[2] << 16 | header[3] << 24);
    if (kind != (fIcon ? 0x10000u : 0x20000u))
        return 0;
    const uint32_t count = uint32_t(header[4] | header[5] << 8);
    uint32_t chosen = 0, best = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[14];
        read_guest(presbits + 6 + 14 * i, entry, sizeof entry);
        const uint32_t depth = uint32_t(entry[4] | entry[5] << 8) * uint32_t(entry[6] | entry[7] << 8);
        const uint32_t id = uint32_t(entry[12] | entry[13] << 8);
        if (Flags & lr_monochrome) {
            if (depth == 1)
                return id;
        } else if (depth > best) {
            best = depth;
            chosen = id;
        }
    }
    return chosen;
}

uint32_t windows_process_t::LookupIconIdFromDirectory(uint32_t presbits, uint32_t fIcon)
{
    return LookupIconIdFromDirectoryEx(presbits, fIcon, 32, 32, fIcon ? 0 : lr_monochrome);
}

} // namespace windows
