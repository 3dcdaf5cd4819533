#include "lib/crc32.h"

#include <algorithm>

#include <zlib.h>

namespace zul {

uint32_t crc32_update(uint32_t running, const void* data, size_t size)
{
    // zlib's CRC-32 is this one, several bytes a step; it takes and returns
    // the complemented value.
    auto bytes = static_cast<const Bytef*>(data);
    uLong crc = ~running;
    for (size_t left = size; left > 0;) {
        const uInt piece = uInt(std::min<size_t>(left, 1u << 30));
        crc = ::crc32(crc, bytes, piece);
        bytes += piece;
        left -= piece;
    }
    return ~uint32_t(crc);
}

} // namespace zul
