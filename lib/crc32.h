#pragma once

#include <cstddef>
#include <cstdint>

namespace zul {

// CRC-32 as used by PNG chunks, ZIP members and game-file checksums:
// reflected polynomial EDB88320h, initial value FFFFFFFFh, result complemented.
// `update` carries a running value between pieces of one stream; start it at
// `crc32_initial` and pass the last value to `crc32_final`.
inline constexpr uint32_t crc32_initial = 0xFFFFFFFFu;

uint32_t crc32_update(uint32_t running, const void* data, size_t size);

constexpr uint32_t crc32_final(uint32_t running) { return ~running; }

inline uint32_t crc32(const void* data, size_t size)
{
    return crc32_final(crc32_update(crc32_initial, data, size));
}

} // namespace zul
