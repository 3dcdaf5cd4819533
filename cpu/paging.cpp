#include "cpu/i386.h"

#include "lib/host_memory_guard.h"

#include <algorithm>
#include <new>

namespace i386 {

namespace {

constexpr uint32_t cr0_pg = 0x80000000;

// Spare zeroed bytes behind every host range: the RAM record checks only
// the first byte of a wide access against the RAM size.
constexpr uint32_t host_slack = 16;

uint32_t read_host32(uint64_t page, uint32_t offset)
{
    return load_host<32>(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(page)) + offset);
}

} // namespace

void i386_t::record_tlb_fill(uint32_t page)
{
    const uint32_t n = tlb_fill_count;
    const uint32_t slot = n % tlb_ring_size;
    if (n + 1 > tlb_ring_size) {
        tlb[tlb_ring[slot]] = tlb_empty;
        // Once wrapped the count stays in 1024..65535 and never drops below
        // the ring size, so a flush keeps resetting every slot.
        tlb_fill_count = ((n + 1) | 0x400) & 0xFFFF;
    } else {
        tlb_fill_count = n + 1;
    }
    tlb_ring[slot] = page;
}

void i386_t::refresh_direct_ranges()
{
    direct_paging = (cr[0] & cr0_pg) != 0;
    direct_host = 0;
    direct_low_end = direct_high_start = direct_high_size = 0;
    if (flat || direct_paging)
        return;
    // The pages from `first` on whose entries name one host block in order,
    // and where linear 0 would be in that block.
    struct run_t {
        uint32_t first, pages;
        uintptr_t host;
        uint32_t end() const { return uint32_t(std::min<uint64_t>(4096 * (uint64_t(first) + pages), 0xFFFFFFFFu) - 15); }
    };
    const auto run = [&](uint32_t first) {
        const uint64_t entry = phys_map[first];
        if (entry & page_handler_bit)
            return run_t{first, 0, 0};
        uint32_t pages = 1;
        while (first + pages < page_count && phys_map[first + pages] == entry + 4096 * uint64_t(pages))
            pages++;
        return run_t{first, pages, uintptr_t(entry) - 4096 * uintptr_t(first)};
    };
    // One host base serves both ranges, so the handlers add it whichever
    // range the address is in: the high range counts only in the low
    // range's block, which for RAM from 0 is the usual case.
    const run_t low = run(0);
    if (low.pages) {
        direct_host = low.host;
        direct_low_end = low.end();
    }
    constexpr uint32_t high_first = 0x100;
    if (low.pages >= high_first)
        return;
    const run_t high = run(high_first);
    if (high.pages && (!low.pages || high.host == low.host)) {
        direct_host = high.host;
        direct_high_start = high_first << 12;
        direct_high_size = high.end() - direct_high_start;
    }
}

bool i386_t::page_walk(uint32_t linear)
{
    const uint32_t page = linear >> 12;
    if (tlb[page] != tlb_empty)
        return true;
    record_tlb_fill(page);
    uint32_t physical;
    if (!(cr[0] & cr0_pg)) {
        physical = linear & 0xFFFFF000;
    } else {
        // Presence only: A/D bits are never set and U/S and R/W never
        // checked; bit 7 maps a 4 MiB page whatever CR4 says.
        const uint64_t directory = phys_map[cr[3] >> 12];
        if (directory & page_handler_bit)
            fatal("CR3 points to MMIO: %Xh\n", cr[3]);
        const uint32_t pde = read_host32(directory, 4 * (linear >> 22));
        if (!(pde & 1))
            return false;
        if (pde & 0x80) {
            physical = (pde & 0xFFC00000) | (linear & 0x3FF000);
        } else {
            const uint64_t table = phys_map[pde >> 12];
            if (table & page_handler_bit)
                fatal("Page table points to MMIO: %Xh\n", pde >> 12);
            const uint32_t pte = read_host32(table, 4 * (page & 0x3FF));
            if (!(pte & 1))
                return false;
            physical = pte & 0xFFFFF000;
        }
    }
    const uint64_t entry = phys_map[physical >> 12];
    tlb[page] = (entry & page_handler_bit) ? (physical | entry) : entry;
    return true;
}

void i386_t::flush_tlb()
{
    const uint32_t live = std::min(tlb_fill_count, tlb_ring_size);
    for (uint32_t i = 0; i < live; i++)
        tlb[tlb_ring[i]] = tlb_empty;
    tlb_fill_count = 0;
}

void i386_t::invalidate_tlb_pages(uint32_t first_page, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        tlb[(first_page + i) % page_count] = tlb_empty;
}

void i386_t::map_ram(uint32_t physical, uint32_t size, uint32_t ram_offset)
{
    if (flat)
        fatal("map_ram called in flat mode configuration");
    const uint32_t pages = size >> 12, first = physical >> 12;
    for (uint32_t i = 0; i < pages; i++)
        phys_map[(first + i) % page_count] =
            reinterpret_cast<uintptr_t>(ram + ((ram_offset + 4096 * i) & 0xFFFFF000));
    // With paging off linear equals physical; with paging on the guest
    // reloads CR3 itself.
    if (!(cr[0] & cr0_pg))
        invalidate_tlb_pages(first, pages);
    refresh_direct_ranges();
}

void i386_t::map_mmio(uint32_t physical, uint32_t size, i386_handler_t* record, uint8_t flags)
{
    if (flat)
        fatal("map_mmio called in flat mode configuration");
    if (size < 4096)
        return;
    const uint64_t entry = page_handler_bit | (uint64_t(flags & 1) << 10) | uint64_t(record - handlers);
    const uint32_t pages = size >> 12, first = physical >> 12;
    for (uint32_t i = 0; i < pages; i++)
        phys_map[(first + i) % page_count] = entry;
    if (!(cr[0] & cr0_pg))
        invalidate_tlb_pages(first, pages);
    refresh_direct_ranges();
}

uint8_t* i386_t::allocate_linear_memory(uint32_t linear, uint32_t size)
{
    const uint32_t granule = mem_iface ? uint32_t(mem_iface->page_size(linear, size)) : 4096;
    const uint32_t start = linear & -granule;
    const uint32_t length = ((linear + size + granule - 1) & -granule) - start;
    if (flat) {
        uint8_t* host = mem_iface->commit(object_part_size() + start, length, false);
        if (!host)
            fatal("Error attempting to allocate linear memory");
        return host;
    }
    host_block_t block(static_cast<uint8_t*>(::operator new[](size_t(length) + host_slack, std::align_val_t{4096})));
    uint8_t* host = block.get();
    std::memset(host, 0, size_t(length) + host_slack);
    if (auto old = linear_blocks.find(start); old != linear_blocks.end())
        release_linear_block(old);
    // The host memory guard leaves the block out of its count for as long
    // as the map holds it.
    zul::host_memory_guard_t::add_guest_span(host, size_t(length) + host_slack);
    try {
        linear_blocks.emplace(start, linear_block_t{std::move(block), length});
    } catch (...) {
        zul::host_memory_guard_t::remove_guest_span(host);
        throw;
    }
    if (length >= 4096) {
        const uint32_t pages = length >> 12;
        for (uint32_t i = 0; i < pages; i++)
            phys_map[((start >> 12) + i) % page_count] = reinterpret_cast<uintptr_t>(host + 4096 * size_t(i));
        if (!(cr[0] & cr0_pg))
            invalidate_tlb_pages(start >> 12, pages);
    }
    refresh_direct_ranges();
    return host;
}

bool i386_t::free_linear_memory(uint32_t linear, uint32_t size)
{
    const uint32_t granule = mem_iface ? uint32_t(mem_iface->page_size(linear, size)) : 4096;
    const uint32_t start = linear & -granule;
    // Sized from `size` alone; callers pass page-aligned starts.
    const uint32_t length = (size + granule - 1) & -granule;
    if (flat)
        return mem_iface->decommit(object_part_size() + start, length);
    const auto block = linear_blocks.find(start);
    const bool found = block != linear_blocks.end();
    if (found)
        release_linear_block(block);
    if (length >= 4096) {
        const uint32_t pages = length >> 12;
        for (uint32_t i = 0; i < pages; i++)
            phys_map[((start >> 12) + i) % page_count] = page_unmapped;
        if (!(cr[0] & cr0_pg))
            invalidate_tlb_pages(start >> 12, pages);
    }
    refresh_direct_ranges();
    return found;
}

// Drops a host block without leaving page entries that point into it: the
// map and any live TLB entry (paging on keeps them otherwise) would be
// dangling host pointers.
void i386_t::release_linear_block(std::map<uint32_t, linear_block_t>::iterator block)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(block->second.host.get());
    const uintptr_t end = first + block->second.length;
    const auto inside = [&](uint64_t entry) {
        return !(entry & page_handler_bit) && entry >= first && entry < end;
    };
    const uint32_t pages = block->second.length >> 12;
    for (uint32_t i = 0; i < pages; i++) {
        uint64_t& entry = phys_map[((block->first >> 12) + i) % page_count];
        if (inside(entry))
            entry = page_unmapped;
    }
    const uint32_t live = std::min(tlb_fill_count, tlb_ring_size);
    for (uint32_t i = 0; i < live; i++)
        if (inside(tlb[tlb_ring[i]]))
            tlb[tlb_ring[i]] = tlb_empty;
    zul::host_memory_guard_t::remove_guest_span(block->second.host.get());
    linear_blocks.erase(block);
}

uint8_t* i386_t::linear_to_host(uint32_t linear)
{
    if (flat)
        return guest_space() + linear;
    uint64_t entry = tlb[linear >> 12];
    if (entry == tlb_empty) {
        page_walk(linear);
        entry = tlb[linear >> 12];
    }
    if (entry & page_handler_bit)
        return nullptr;
    return host_page(entry) + (linear & 0xFFF);
}

void i386_t::raise_page_fault(uint32_t linear, uint32_t error_code)
{
    diagnose("PF Exception: %X (%08X)\n", error_code, linear);
    cr[2] = linear;
    pending_vector = 14;
    pending_error = error_code;
}

} // namespace i386
