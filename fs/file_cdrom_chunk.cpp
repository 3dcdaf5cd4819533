/*
 * Serves reads by turning a flat position into host file offsets, in one go when sectors hold
 * nothing but user data, else sector by sector. The position moves by the bytes really read, so a
 * short host read ends the call with a short count.
 */
#include "fs/file_cdrom_chunk.h"

#include <algorithm>

namespace {

constexpr uint32_t block_bytes = 2048;

}  // namespace

file_cdrom_chunk_t::file_cdrom_chunk_t(const std::filesystem::path& path, uint32_t sector_size, uint32_t header_skip,
                                       uint32_t start, uint64_t length)
    : host(path.string()), sector_size(sector_size), header_skip(header_skip), start(start), length(length) {
    if (length == 0 && host.is_open())
        this->length = host.size();
}

uint32_t file_cdrom_chunk_t::read(uint8_t* buffer, uint32_t count) {
    // A seek may go past the end; without this test the subtraction below would wrap.
    if (position >= length)
        return 0;
    count = uint32_t(std::min<uint64_t>(count, length - position));
    if (sector_size == block_bytes) {
        host.seek(uint64_t(start) * block_bytes + position);
        uint32_t got = host.read(buffer, count);
        position += got;
        return got;
    }
    // Raw sectors: the user data of each one lies behind its header.
    uint32_t total = 0;
    // Position 5000 gives block start + 2, offset 904.
    uint64_t block = start + position / block_bytes;
    uint32_t offset = uint32_t(position % block_bytes);
    while (total < count) {
        uint32_t piece = std::min(count - total, block_bytes - offset);
        host.seek(block * sector_size + header_skip + offset);
        uint32_t got = host.read(buffer + total, piece);
        position += got;
        total += got;
        if (got < piece)
            break;
        ++block;
        offset = 0;
    }
    return total;
}
