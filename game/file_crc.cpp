#include "game/file_crc.h"

#include <algorithm>
#include <vector>

#include "lib/crc32.h"

uint32_t game_file_crc(filesystem_base_t& filesystem, const dospath_t& path)
{
    constexpr uint64_t counted = 2 * 1024 * 1024;
    // An archive member is decoded only as far as it is counted.
    std::unique_ptr<zul::file_interface_t> file = filesystem.open_once(path);
    if (!file)
        return 0;
    const uint32_t size = uint32_t(std::min(file->size(), counted));
    if (size == 0)
        return 0;
    // A short read leaves zeros, as the catalogue's CRCs were made that way.
    std::vector<uint8_t> bytes(size);
    file->read(bytes.data(), size);
    return zul::crc32(bytes.data(), bytes.size());
}
