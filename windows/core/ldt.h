#pragma once

#include <cstdint>

namespace windows {

// The selector allocator over a process's LDT, which lies at offset 40h of
// its descriptor-table block, with the search cursor at offset 108A8h. Only
// the upper half, indices 1000h-1FFFh, is handed out; a descriptor whose two
// dwords are 0 is free.
class ldt_t {
public:
    static constexpr uint32_t table_offset = 0x40;
    static constexpr uint32_t cursor_offset = 0x108A8;

    explicit ldt_t(uint8_t* descriptor_tables) : tables(descriptor_tables) {}

    // A run of 16-bit descriptors over [base, base + size), one per started
    // 64 KiB, each reaching to the end of the range; the selector of the
    // first (index x 8 + 7: LDT, RPL 3), 0 when no run is free.
    uint16_t allocate(uint32_t base, uint32_t size, bool code);
    // Rewrites the `tiles` descriptors of the run at `selector` for a block
    // of `size` bytes at `base`; tiles past the size stay reserved but not
    // present, so that no other run takes them.
    void set_run(uint16_t selector, uint32_t base, uint32_t size, uint32_t tiles);
    // Zeroes `tiles` descriptors from `selector` on: free again.
    void release(uint16_t selector, uint32_t tiles);
    // The 8 bytes of the LDT descriptor of the selector (TI not looked at).
    uint64_t descriptor(uint16_t selector) const;
    // The tiles a block of `size` bytes needs: one per started 64 KiB, one
    // for 0 bytes.
    static uint32_t tiles_of(uint32_t size) { return size == 0 ? 1 : ((size - 1) >> 16) + 1; }

    // Frees every handed-out descriptor whose base lies in [start, end): the
    // selectors of an image that goes away, whatever ran they were made in.
    void release_range(uint32_t start, uint32_t end);

private:
    uint32_t word(uint32_t offset) const;
    void set_word(uint32_t offset, uint32_t value);
    bool is_free(uint32_t index) const;
    // Tile `tile` of a run at `index` over [base, base + size): it reaches to
    // the end of the whole block.
    void set_tile(uint32_t index, uint32_t tile, uint32_t base, uint32_t size, bool code);

    uint8_t* const tables;
};

} // namespace windows
