#include "lib/crc32.h"

#include <array>

namespace zul {

namespace {

constexpr std::array<uint32_t, 256> make_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> table = make_table();

} // namespace

uint32_t crc32_update(uint32_t running, const void* data, size_t size)
{
    auto bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; i++)
        running = table[(running ^ bytes[i]) & 0xFF] ^ (running >> 8);
    return running;
}

} // namespace zul
