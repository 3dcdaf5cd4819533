/*
 * Hands out runs of LDT descriptors by editing the table's bytes in place. The object holds only
 * the pointer to them, so a run's length is not recorded and callers pass it back to set_run and
 * release. A descriptor is taken while either of its dwords is nonzero; allocate searches by that
 * rule, set_run keeps unused tiles nonzero, and releasing writes zeros.
 */
#include "windows/core/ldt.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t first_index = 0x1000;
constexpr uint32_t end_index = 0x2000;
constexpr uint32_t tile_size = 0x10000;
constexpr uint32_t present = 0x8000;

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

// Base and limit are scattered over both dwords. For data at base 400000h, size 18000h, tile 1
// starts at 410000h with limit 7FFFh: low 00007FFFh, high 0000F341h. From 100000h on, the limit
// would not fit its 20 bits and is counted in 4 KiB pages, so the reach rounds up to a page end.
void ldt_t::set_tile(uint32_t index, uint32_t tile, uint32_t base, uint32_t size, bool code)
{
    const uint32_t offset = tile * tile_size;
    const uint32_t rest = size - 1 - offset;
    const bool pages = rest >= 0x100000;
    const uint32_t limit = pages ? rest >> 12 : rest;
    const uint32_t start = base + offset;
    const uint32_t access = code ? 0xFB : 0xF3;
    const uint32_t low = (start << 16) | (limit & 0xFFFF);
    const uint32_t high = (start & 0xFF000000) | ((start >> 16) & 0xFF) | (limit & 0xF0000) | (uint32_t(pages) << 23) |
                          (access << 8);
    set_word(table_offset + (index + tile) * 8, low);
    set_word(table_offset + (index + tile) * 8 + 4, high);
}

uint16_t ldt_t::allocate(uint32_t base, uint32_t size, bool code)
{
    const uint32_t tiles = tiles_of(size);
    const uint32_t cursor = word(cursor_offset);
    // Tries each of the 1000h indices once, from the cursor on. The mask turns a cursor of 1000h,
    // left by a run that ended at the table's end, back into the first index; a run itself never
    // wraps.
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
        for (uint32_t k = 0; uint64_t(k) * tile_size < size; ++k)
            set_tile(index, k, base, size, code);
        return uint16_t(index * 8 + 7);
    }
    return 0;
}

void ldt_t::set_run(uint16_t selector, uint32_t base, uint32_t size, uint32_t tiles)
{
    const uint32_t index = selector >> 3;
    for (uint32_t k = 0; k < tiles && index + k < end_index; ++k) {
        if (uint64_t(k) * tile_size < size) {
            set_tile(index, k, base, size, false);
            continue;
        }
        const uint32_t offset = table_offset + (index + k) * 8;
        uint32_t high = word(offset + 4) & ~present;
        // A free descriptor would be handed out again: it becomes a
        // not-present data descriptor over the tile.
        if (word(offset) == 0 && high == 0)
            high = 0x7300;
        set_word(offset + 4, high);
    }
}

void ldt_t::release(uint16_t selector, uint32_t tiles)
{
    const uint32_t index = selector >> 3;
    for (uint32_t k = 0; k < tiles && index + k < end_index; ++k) {
        set_word(table_offset + (index + k) * 8, 0);
        set_word(table_offset + (index + k) * 8 + 4, 0);
    }
}

uint64_t ldt_t::descriptor(uint16_t selector) const
{
    const uint32_t offset = table_offset + (selector >> 3) * 8;
    return word(offset) | uint64_t(word(offset + 4)) << 32;
}

void ldt_t::release_range(uint32_t start, uint32_t end)
{
    for (uint32_t index = first_index; index < end_index; ++index) {
        const uint32_t offset = table_offset + index * 8;
        const uint32_t low = word(offset);
        const uint32_t high = word(offset + 4);
        // Joins the base from the three fields set_tile fills. Each tile is judged by its own
        // base, so a run that straddles a bound is freed only in part.
        const uint32_t base = (low >> 16) | ((high & 0xFF) << 16) | (high & 0xFF000000);
        if ((low | high) != 0 && base >= start && base < end) {
            set_word(offset, 0);
            set_word(offset + 4, 0);
        }
    }
}

} // namespace windows
