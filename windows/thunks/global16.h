#pragma once

#include "windows/core/guest_block.h"
#include "windows/core/ldt.h"

#include <cstdint>

namespace windows {

// One 16-bit global block: guest memory reached through a run of LDT
// selectors, one per started 64 KiB, each reaching to the block's end so
// that __AHINCR (8) steps through a huge block. Nothing moves on its own:
// only a reallocation that needs more tiles gives the block a new run.
class global16_t {
public:
    static constexpr uint16_t moveable = 0x0002;
    // The largest block Win16 gives in 386 enhanced mode. A larger request
    // is answered 0 before any memory is taken: the block would be host
    // memory of that size at once, for selectors the LDT could not hold.
    static constexpr uint32_t max_size = 0x04000000;

    // `stopping` is the process's flag: a stopping process frees no
    // descriptor.
    global16_t(ldt_t tables, const uint8_t& stopping, guest_block_t memory, uint32_t requested);
    global16_t(const global16_t&) = delete;
    global16_t& operator=(const global16_t&) = delete;
    ~global16_t();

    // The block's first selector afterwards, 0 when it was refused (locked
    // and not moveable, or above `max_size`, with nothing changed) or no
    // new run could be had. The handle's own selector stays reserved.
    uint16_t realloc(uint32_t new_size, uint16_t flags, uint16_t handle);

    ldt_t ldt;
    const uint8_t& stopping;
    uint32_t size;
    uint16_t lock_count = 0;
    uint16_t selector = 0;
    // Set while the handle's selector is kept, not present, for a block
    // that moved to another run.
    uint16_t reserved_handle = 0;
    guest_block_t block;
};

} // namespace windows
