/*
 * Sizes the buffer from the file's size and the cap, fills it, then cuts it to the bytes that
 * arrived, so a short read leaves no zeros at the end.
 */
#include "game/filesystem_load_file.h"

#include <algorithm>

std::vector<uint8_t> filesystem_load_file(filesystem_base_t& filesystem, const dospath_t& path, uint64_t maximum)
{
    std::vector<uint8_t> bytes;
    const std::unique_ptr<zul::file_interface_t> file = filesystem.open(path, 0);
    if (!file)
        return bytes;
    bytes.resize(size_t(std::min(file->size(), maximum)));
    size_t done = 0;
    while (done < bytes.size()) {
        // One read takes a 32-bit count, so larger loads go in several.
        const uint32_t count = uint32_t(std::min<size_t>(bytes.size() - done, UINT32_MAX));
        const uint32_t got = file->read(bytes.data() + done, count);
        done += got;
        if (got < count)
            break;
    }
    bytes.resize(done);
    return bytes;
}
