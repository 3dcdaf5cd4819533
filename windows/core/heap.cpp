/*
 * Hands out 32-bit guest addresses from a range allocator laid over guest memory, framing each
 * allocation with guard words. An allocation asks for the size plus guards, adds a guest block if
 * that fails and the heap may grow, then stamps the guards that validation later compares. Callers
 * hold the address 8 bytes into the block, so it is taken back by 8 before the allocator looks up
 * a length.
 */
#include "windows/core/heap.h"

#include "lib/exception.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr uint64_t overhead = 16;

uint32_t load32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void store32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

} // namespace

heap_t::heap_t(handle_table_t& owner, zul::logger_t* channel, bool can_grow, guest_block_t first_block)
    : handle_base_t(owner, handle_type, 0), growable(can_grow ? 1 : 0), log(channel)
{
    // Registered before the move below, which may leave first_block without its address and host
    // pointer.
    allocator.add_region(first_block.guest_address, first_block.guest_address + first_block.size, first_block.host);
    guest_blocks.push_back(std::move(first_block));
}

heap_t::~heap_t()
{
    while (!guest_blocks.empty())
        guest_blocks.pop_back();
}

zul::string_t<char> heap_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Heap]", handle_value);
}

// Uses the allocator's rounded length, not the requested size: 5 bytes give a block of 24, so the
// tail lands at block + 16 and user bytes 5 to 7 are slack no guard covers. The length check also
// keeps length - 8 from wrapping.
uint32_t heap_t::guard_block(uint32_t address)
{
    const uint32_t block = address - 8;
    const uint64_t length = allocator.block_length(block);
    uint8_t* host = allocator.host_pointer(block);
    if (length < overhead || !host)
        return address;
    store32(host, head_low);
    store32(host + 4, head_high);
    store32(host + length - 8, tail_low);
    store32(host + length - 4, tail_high);
    return address;
}

bool heap_t::add_block(uint64_t size)
{
    const guest_block_t& first = guest_blocks.front();
    // Rounding can itself pass 32 bits (FFFFFFF9h becomes 100000000h), so the limit is tested
    // afterwards.
    const uint64_t length = (std::max<uint64_t>(size, first.size) + 7) & ~uint64_t(7);
    if (length > UINT32_MAX)
        return false;
    try {
        guest_block_t block(first.owner, first.owner_handle);
        block.resize(uint32_t(length), true);
        // A throw from resize leaves the allocator's regions unchanged. The push_back comes last
        // because it may reallocate the vector and invalidate `first`.
        allocator.add_region(block.guest_address, block.guest_address + block.size, block.host);
        guest_blocks.push_back(std::move(block));
    } catch (const zul::string_exception_t&) {
        return false;
    }
    return true;
}

uint32_t heap_t::alloc(uint32_t size)
{
    // Computed in 64 bits: a size near 4 GiB gets no block rather than a
    // wrapped one.
    const uint64_t length = uint64_t(size) + overhead;
    if (length > UINT32_MAX)
        return 0;
    uint32_t block = allocator.allocate(uint32_t(length));
    if (block == 0) {
        if (!growable || !add_block(length))
            return 0;
        block = allocator.allocate(uint32_t(length));
        if (block == 0)
            return 0;
    }
    return guard_block(block + 8);
}

bool heap_t::free(uint32_t address) { return allocator.free(address - 8); }

uint32_t heap_t::realloc(uint32_t address, uint32_t size, bool may_move)
{
    if (address == 0)
        return alloc(size);
    if (size == 0) {
        free(address);
        // Here 0 means the block was freed, not that it was kept.
        return 0;
    }
    // Liveness comes from the block map: a block of usable size 0 can grow.
    const uint64_t old_length = allocator.block_length(address - 8);
    if (old_length == 0)
        return 0;
    const uint64_t length = uint64_t(size) + overhead;
    if (length > UINT32_MAX)
        return 0;
    // A new length puts the tail elsewhere, so the guards are written again.
    if (allocator.resize(address - 8, uint32_t(length)))
        return guard_block(address);
    if (!may_move)
        return 0;
    const uint32_t moved = alloc(size);
    if (moved == 0)
        return 0;
    // Growing a 24-byte block to 100 user bytes copies min(8, 100) = 8. The old block is freed
    // only after the copy, so a failed alloc above loses nothing.
    const uint64_t count = std::min<uint64_t>(old_length - overhead, size);
    if (count != 0)
        std::memmove(host_pointer(moved), host_pointer(address), count);
    free(address);
    return moved;
}

uint32_t heap_t::block_size(uint32_t address) const
{
    const uint64_t length = allocator.block_length(address - 8);
    return length < overhead ? 0 : uint32_t(length - overhead);
}

bool heap_t::validate(uint32_t address) const
{
    const uint32_t block = address - 8;
    const uint64_t length = allocator.block_length(block);
    const uint8_t* host = allocator.host_pointer(block);
    if (length < overhead || !host)
        return false;
    return load32(host) == head_low && load32(host + 4) == head_high && load32(host + length - 8) == tail_low &&
           load32(host + length - 4) == tail_high;
}

bool heap_t::validate_all() const
{
    // Each block's end is where the next search starts; an end of 0 stops the walk, so a heap
    // without blocks is valid.
    for (auto block = allocator.next_block(0); block.end != 0; block = allocator.next_block(block.end)) {
        if (!validate(block.start + 8))
            return false;
    }
    return true;
}

} // namespace windows
