#include "windows/core/ldt.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t first_index = 0x1000;
constexpr uint32_t end_index = 0x2000;
constexpr uint32_t tile = 0x10000;

} // namespace

uint32_t ldt_t::word(uint32_t offset) const
{
    uint32_t value;
    std::memcpy(&value, tables + offset, 4);
    return value;
}

void ldt_t::set_word(uint32_t offset, uint32_t value) { std::memcpy(tables + offset, &value, 4); }

bool ldt_t::is_free(uint32_t index) const
{
    const uint32_t offset = table_offset + index * 8;
    return word(offset) == 0 && word(offset + 4) == 0;
}

uint16_t ldt_t::allocate(uint32_t base, uint32_t size, bool code)
{
    const uint32_t tiles = size == 0 ? 1 : ((size - 1) >> 16) + 1;
    const uint32_t cursor = word(cursor_offset);
    for (uint32_t attempt = 0; attempt < 0x1000; ++attempt) {
        const uint32_t index = ((cursor + attempt) & 0xFFF) | first_index;
        if (index + tiles > end_index)
            continue;
        bool free = true;
        for (uint32_t k = 0; k < tiles && free; ++k)
            free = is_free(index + k);
        if (!free)
            continue;
        set_word(cursor_offset, index + tiles - first_index);
        // A size of 0 passes its one index over: the descriptor stays zero,
        // not present.
        for (uint32_t k = 0; uint64_t(k) * tile < size; ++k) {
            const uint32_t offset = k * tile;
            const uint32_t rest = size - 1 - offset;
            const bool pages = rest >= 0x100000;
            const uint32_t limit = pages ? rest >> 12 : rest;
            const uint32_t start = base + offset;
            const uint32_t access = code ? 0xFB : 0xF3;
            const uint32_t low = (base << 16) | (limit & 0xFFFF);
            const uint32_t high = (start & 0xFF000000) | ((start >> 16) & 0xFF) | (limit & 0xF0000) |
                                  (uint32_t(pages) << 23) | (access << 8);
            set_word(table_offset + (index + k) * 8, low);
            set_word(table_offset + (index + k) * 8 + 4, high);
        }
        return uint16_t(index * 8 + 7);
    }
    return 0;
}

void ldt_t::release_range(uint32_t start, uint32_t end)
{
    for (uint32_t index = first_index; index < end_index; ++index) {
        const uint32_t offset = table_offset + index * 8;
        const uint32_t low = word(offset);
        const uint32_t high = word(offset + 4);
        const uint32_t base = (low >> 16) | ((high & 0xFF) << 16) | (high & 0xFF000000);
        if ((low | high) != 0 && base >= start && base < end) {
            set_word(offset, 0);
            set_word(offset + 4, 0);
        }
    }
}

} // namespace windows
