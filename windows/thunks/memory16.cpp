// KERNEL.EXE's memory: global blocks behind LDT selectors, local heaps in a
// segment, and the selector services.

#include "windows/core/ldt.h"
#include "windows/core/windows_process.h"
#include "windows/thunks/global16.h"

#include "cpu/i386.h"
#include "lib/exception.h"

#include <algorithm>
#include <vector>

namespace windows {

namespace {

constexpr uint16_t local_zero_init = 0x0040;
constexpr uint32_t copy_piece = 4096;
constexpr uint32_t free_space = 0x01000000;

} // namespace

// Tries the handle as the map key first, then as a block's current selector. The scan skips 0,
// because a block whose reallocation found no run has selector 0 and would match.
global16_t* windows_process_t::find_global16(uint16_t handle)
{
    auto filed = global16_blocks.find(handle);
    if (filed != global16_blocks.end())
        return filed->second.get();
    // h = GlobalReAlloc(h, ...) leaves programs holding the new selector.
    for (const auto& [key, block] : global16_blocks)
        if (handle != 0 && block->selector == handle)
            return block.get();
    return nullptr;
}

uint32_t windows_process_t::GLOBALALLOC(uint16_t, uint16_t size_high, uint16_t size_low)
{
    const uint32_t size = joined(size_high, size_low);
    // Win16 answers memory it cannot give with 0; programs test for it.
    if (size > global16_t::max_size)
        return 0;
    guest_block_t block(owner, own_handle());
    try {
        block.resize(size, true);
    } catch (const zul::string_exception_t&) {
        return 0;
    }
    auto made = std::make_unique<global16_t>(ldt_t(descriptor_tables), stopping, std::move(block), size);
    // Read before made is moved away. This first selector stays the block's key even after realloc
    // gives it another run.
    const uint16_t handle = made->selector;
    global16_blocks[handle] = std::move(made);
    return handle;
}

uint32_t windows_process_t::GLOBALREALLOC(uint16_t handle, uint16_t size_high, uint16_t size_low, uint16_t flags)
{
    global16_t* const block = find_global16(handle);
    if (!block)
        return 0;
    // The program may have passed the newer selector, but realloc reserves the original handle: a
    // block filed under 0x10F and now at 0x127 still passes 0x10F. The search cannot miss, as the
    // block came from this map.
    auto key = std::find_if(global16_blocks.begin(), global16_blocks.end(),
                            [block](const auto& entry) { return entry.second.get() == block; });
    const uint16_t selector = block->realloc(joined(size_high, size_low), flags, key->first);
    // A segment register holding the block sees its new base and limit.
    for (const uint8_t index : {uint8_t(i386::DS), uint8_t(i386::ES)})
        if (selector != 0 && cpu->seg[index].selector == selector)
            load_segment(*cpu, index, selector);
    return selector;
}

uint32_t windows_process_t::GLOBALFREE(uint16_t handle)
{
    global16_t* const block = find_global16(handle);
    if (!block)
        return 0;
    // Matched by identity, since the handle need not be the key. Erasing the entry runs the
    // destructor, which releases the descriptors unless the process is stopping.
    std::erase_if(global16_blocks, [block](const auto& entry) { return entry.second.get() == block; });
    return 1;
}

uint32_t windows_process_t::GLOBALLOCK(uint16_t handle)
{
    global16_t* const block = find_global16(handle);
    if (!block)
        return 0;
    // The count stops at 255; further locks succeed but are not counted.
    if ((block->lock_count & 0xFF) < 0xFF)
        ++block->lock_count;
    return uint32_t(block->selector) << 16;
}

uint32_t windows_process_t::GLOBALUNLOCK(uint16_t handle)
{
    global16_t* const block = find_global16(handle);
    // An unlocked block stays at 0 instead of wrapping to 0xFFFF. Otherwise the answer says
    // whether locks remain: from 2 it is 1, from 1 it is 0.
    if (!block || block->lock_count == 0)
        return 0;
    return --block->lock_count != 0;
}

uint32_t windows_process_t::GLOBALSIZE(uint16_t handle)
{
    global16_t* const block = find_global16(handle);
    return block ? block->size : 0;
}

// Handle and selector are given as the same word, which works because find_global16 accepts a
// block's first selector too.
uint32_t windows_process_t::GLOBALHANDLE(uint16_t selector) { return joined(selector, selector); }

uint32_t windows_process_t::LOCKSEGMENT(uint16_t segment)
{
    return segment == 0xFFFF ? cpu->seg[i386::DS].selector : segment;
}

uint32_t windows_process_t::UNLOCKSEGMENT(uint16_t) { return 1; }

uint32_t windows_process_t::ALLOCCSTODSALIAS(uint16_t selector)
{
    ldt_t ldt(descriptor_tables);
    const uint64_t descriptor = ldt.descriptor(selector);
    // The descriptor splits its base: bits 16 to 39 hold the low 24 bits, bits 56 to 63 the top 8.
    const uint32_t base = uint32_t((descriptor >> 16) & 0xFFFFFF) | uint32_t(descriptor >> 56) << 24;
    uint32_t limit = uint32_t(descriptor & 0xFFFF) | uint32_t((descriptor >> 48) & 0xF) << 16;
    // With the granularity bit set the limit counts 4 KiB pages: 0xF becomes 0xFFFF, a size of
    // 0x10000 bytes.
    if (descriptor & (uint64_t(1) << 55))
        limit = limit << 12 | 0xFFF;
    return ldt.allocate(base, limit + 1, false);
}

uint32_t windows_process_t::GETFREESPACE(uint16_t) { return free_space; }

uint32_t windows_process_t::HMEMCPY(uint16_t destination_selector, uint16_t destination_offset,
                                    uint16_t source_selector, uint16_t source_offset, uint16_t count_high,
                                    uint16_t count_low)
{
    // Only the start addresses are resolved. Beyond them the copy runs linearly, so it passes a 64
    // KiB boundary without stepping selectors.
    const uint32_t destination = far_to_linear(destination_selector, destination_offset);
    const uint32_t source = far_to_linear(source_selector, source_offset);
    const uint32_t count = joined(count_high, count_low);
    // Ascending pieces, each read whole before it is written: an overlap
    // copies as the program's own loop would.
    std::vector<uint8_t> piece(std::min(count, copy_piece));
    // 10000 bytes go as 4096, 4096 and 1808; a count of 0 never enters the loop.
    for (uint32_t done = 0; done < count;) {
        const uint32_t length = std::min(count - done, copy_piece);
        read_guest(source + done, piece.data(), length);
        write_guest(destination + done, piece.data(), length);
        done += length;
    }
    return joined(destination_selector, destination_offset);
}

uint32_t windows_process_t::LOCALINIT(uint16_t segment, uint16_t start, uint16_t end)
{
    uint32_t first = start;
    uint32_t last = end;
    if (first == 0) {
        // A start of 0 makes end a length, laid against the top of the segment: 0x1000 gives
        // 0xEFFF to 0xFFFF.
        first = 0xFFFF - last;
        last = 0xFFFF;
    }
    // The heap begins at offset 4 or later, so that no allocation can have offset 0, which means
    // failure. A second call for the segment replaces its heap.
    local_heaps[segment] = std::make_unique<local_heap16_t>(std::max(first, 4u), last, 2);
    return 1;
}

uint32_t windows_process_t::LOCALALLOC(uint16_t flags, uint16_t size)
{
    auto heap = local_heaps.find(cpu->seg[i386::DS].selector);
    if (heap == local_heaps.end())
        return 0;
    const uint32_t offset = heap->second->allocator.allocate(size);
    if (offset != 0 && flags & local_zero_init) {
        const std::vector<uint8_t> zeros(size, 0);
        write_guest(cpu->seg[i386::DS].base + offset, zeros.data(), size);
    }
    return offset;
}

uint32_t windows_process_t::LOCALFREE(uint16_t handle)
{
    auto heap = local_heaps.find(cpu->seg[i386::DS].selector);
    if (heap == local_heaps.end())
        return 0;
    // The handle is the offset LOCALALLOC gave. 0 means freed, and the handle itself comes back
    // when the allocator refuses it.
    return heap->second->allocator.free(handle) ? 0 : handle;
}

} // namespace windows
