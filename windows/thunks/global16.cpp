/*
 * Keeps a global block's run of LDT selectors in step with its guest memory, from allocation in
 * the constructor through reallocation to release in the destructor, with run lengths taken from
 * block.size, which a shrink leaves alone, and not from the requested size.
 */
#include "windows/thunks/global16.h"

#include <utility>

namespace windows {

global16_t::global16_t(ldt_t tables, const uint8_t& process_stopping, guest_block_t memory, uint32_t requested)
    : ldt(tables), stopping(process_stopping), size(requested), block(std::move(memory))
{
    selector = ldt.allocate(block.guest_address, size, false);
    // A zero-byte block's descriptor would read as free.
    if (selector != 0 && size == 0)
        ldt.set_run(selector, block.guest_address, 0, 1);
}

global16_t::~global16_t()
{
    if (stopping)
        return;
    if (selector != 0)
        ldt.release(selector, ldt_t::tiles_of(block.size));
    if (reserved_handle != 0)
        ldt.release(reserved_handle, 1);
}

uint16_t global16_t::realloc(uint32_t new_size, uint16_t flags, uint16_t handle)
{
    if ((!(flags & moveable) && lock_count != 0) || new_size > max_size)
        return 0;
    const uint32_t old_size = block.size;
    if (old_size < new_size)
        block.resize(new_size, false);
    size = new_size;
    const uint32_t old_tiles = ldt_t::tiles_of(old_size);
    // 0x18000 bytes take two tiles, so 0x20000 still fits the old run, while 0x20001 needs a third
    // tile and with it a new run.
    if (ldt_t::tiles_of(new_size) <= old_tiles) {
        if (selector != 0)
            ldt.set_run(selector, block.guest_address, new_size, old_tiles);
        return selector;
    }
    // Allocated before the old run is released, so the two cannot overlap; on failure moved is 0
    // and so is the block's selector afterwards.
    const uint16_t moved = ldt.allocate(block.guest_address, new_size, false);
    if (selector != 0) {
        ldt.release(selector, old_tiles);
        // Programs write h = GlobalReAlloc(h, ...) and go on using h: the
        // handle's selector must not be handed to another block.
        if (selector == handle && reserved_handle == 0) {
            reserved_handle = handle;
            ldt.set_run(handle, block.guest_address, 0, 1);
        }
    }
    selector = moved;
    return selector;
}

} // namespace windows
