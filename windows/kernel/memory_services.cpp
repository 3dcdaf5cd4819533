// Heaps, the Global and Local blocks on the process heap, Virtual regions
// of the address space and the pointer probes. Sizes and ends are worked in
// 64 bits: a request near 4 GiB must not wrap into a small one.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/heap.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "cpu/i386.h"
#include "board/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace windows {

namespace {

// Serves the guest's memory calls from two sources: heap_t objects reached through a heap handle,
// and the range allocator va, which knows the reserved ranges of the address space. The Global and
// Local calls translate their flags and go on to the process heap. VirtualAlloc and VirtualFree
// share virtual_regions, the set of region starts that a release may free. Page state is not
// tracked: a reserved range counts as committed and writable throughout, and the probes and
// queries ask va alone. set_last_error hands back its second argument, so a failing call records
// its code and returns in one statement.
constexpr uint32_t mem_commit = 0x1000;
constexpr uint32_t mem_reserve = 0x2000;
constexpr uint32_t mem_decommit = 0x4000;
constexpr uint32_t mem_release = 0x8000;
constexpr uint32_t mem_free = 0x10000;
constexpr uint32_t mem_private = 0x20000;
constexpr uint32_t page_readwrite = 4;

constexpr uint32_t page = 0x1000;
// Bounds of a new heap's first block: 4 KiB and 16 MiB. HeapCreate clamps the guest's maximum size
// to them.
constexpr uint32_t heap_first_block_min = 0x1000;
constexpr uint32_t heap_first_block_max = 0x1000000;

// Rounds up to whole pages: 1 becomes 1000h, 1001h becomes 2000h, and 0 stays 0. FFFFF001h becomes
// 100000000h, which only the 64-bit result can hold; VirtualAlloc tests for it.
uint64_t page_up(uint64_t size) { return (size + page - 1) & ~uint64_t(page - 1); }

// The end is exclusive and 64 bits wide, so that a region touching the top of the address space
// can end at 100000000h instead of 0.
struct region_bounds_t {
    uint32_t start;
    uint64_t end;
};

// The reserved region holding the address.
std::optional<region_bounds_t> region_at(const range_allocator_t& va, uint32_t address)
{
    const range_allocator_t::span_t block = va.block_holding(address);
    // An end of 0 is the allocator's answer for an address in no block; no real block can end
    // there.
    if (block.end == 0)
        return std::nullopt;
    return region_bounds_t{block.start, block.end};
}

// True when the whole range lies in the region that holds its first byte. A range running from one
// region into an adjacent one fails, even though every byte of it is reserved.
bool inside_one_region(const range_allocator_t& va, uint32_t address, uint64_t length)
{
    const auto region = region_at(va, address);
    return region && address + length <= region->end;
}

// GMEM_ZEROINIT and LMEM_ZEROINIT (40h) become HEAP_ZERO_MEMORY; every
// other bit is dropped.
uint32_t heap_flags_of(uint32_t flags) { return (flags >> 3) & windows_process_t::heap_zero_memory; }

} // namespace

live_handle_t<heap_t> handle_table_t::create_heap(zul::logger_t* channel, guest_block_t first_block)
{
    return create<heap_t>(channel, true, std::move(first_block));
}

uint32_t windows_process_t::HeapCreate(uint32_t, uint32_t, uint32_t dwMaximumSize)
{
    // A maximum of 0 means a growable heap on Win32 and gets the largest first block. Other sizes
    // are clamped: 800h gives 1000h, and 2000000h gives 1000000h.
    const uint32_t size =
        dwMaximumSize == 0 ? heap_first_block_max : std::clamp(dwMaximumSize, heap_first_block_min, heap_first_block_max);
    guest_block_t first(owner, own_handle());
    // The block reports a lack of room by throwing. The exception must end here and become a Win32
    // error for the guest.
    try {
        first.resize(size, true);
    } catch (const zul::string_exception_t&) {
        return set_last_error(error_not_enough_memory, 0);
    }
    const live_handle_t<heap_t> heap = handles->create_heap(log_memory, std::move(first));
    return heap ? heap.handle() : set_last_error(error_not_enough_memory, 0);
}

// Passes on only the zeroing flag and logs a failed allocation. The caller has to have checked the
// handle, as HeapAlloc does, to tell a bad heap from a full one.
uint32_t windows_process_t::heap_alloc_logged(uint32_t heap_handle, uint32_t flags, uint32_t size)
{
    const uint32_t address = heap_alloc(heap_handle, flags & heap_zero_memory, size);
    if (address == 0)
        log(log_memory, "Failed to allocate %d bytes in heap:\n", int32_t(size));
    return address;
}

uint32_t windows_process_t::HeapAlloc(uint32_t hHeap, uint32_t dwFlags, uint32_t dwBytes)
{
    if (!heap_of(hHeap))
        return set_last_error(error_invalid_handle, 0);
    return heap_alloc_logged(hHeap, dwFlags, dwBytes);
}

uint32_t windows_process_t::HeapReAlloc(uint32_t hHeap, uint32_t dwFlags, uint32_t lpMem, uint32_t dwBytes)
{
    return heap_realloc(hHeap, dwFlags & (heap_zero_memory | heap_realloc_in_place_only), lpMem, dwBytes);
}

uint32_t windows_process_t::HeapFree(uint32_t hHeap, uint32_t, uint32_t lpMem)
{
    heap_t* heap = heap_of(hHeap);
    if (!heap)
        return set_last_error(error_invalid_handle, 0);
    // Success returns the block's own address as the nonzero answer. GlobalFree relies on that to
    // tell success from failure.
    return heap->free(lpMem) ? lpMem : set_last_error(error_invalid_parameter, 0);
}

uint32_t windows_process_t::HeapSize(uint32_t hHeap, uint32_t, uint32_t lpMem)
{
    const heap_t* heap = heap_of(hHeap);
    // An unknown heap gives FFFFFFFFh, HeapSize's failure value on Win32, because 0 is a possible
    // size.
    return heap ? heap->block_size(lpMem) : 0xFFFFFFFF;
}

uint32_t windows_process_t::HeapValidate(uint32_t hHeap, uint32_t, uint32_t lpMem)
{
    const heap_t* heap = heap_of(hHeap);
    if (!heap)
        return 0;
    // A null pointer asks for a check of the whole heap, any other for that one block.
    return (lpMem == 0 ? heap->validate_all() : heap->validate(lpMem)) ? 1 : 0;
}

uint32_t windows_process_t::HeapDestroy(uint32_t hHeap) { return handles->close(hHeap, heap_t::handle_type); }

uint32_t windows_process_t::GlobalAlloc(uint32_t uFlags, uint32_t dwBytes)
{
    // The movable flag is lost in heap_flags_of, so every block is fixed and its handle is its
    // address. GlobalLock and GlobalHandle depend on this when they return their argument
    // unchanged.
    return HeapAlloc(process_heap.handle(), heap_flags_of(uFlags), dwBytes);
}

uint32_t windows_process_t::LocalAlloc(uint32_t uFlags, uint32_t uBytes) { return GlobalAlloc(uFlags, uBytes); }

uint32_t windows_process_t::LocalReAlloc(uint32_t hMem, uint32_t uBytes, uint32_t uFlags)
{
    return heap_realloc(process_heap.handle(), heap_flags_of(uFlags), hMem, uBytes);
}

// The sense is the reverse of HeapFree's: 0 reports success, and the handle comes back on failure.
uint32_t windows_process_t::GlobalFree(uint32_t hMem) { return HeapFree(process_heap.handle(), 0, hMem) ? 0 : hMem; }

uint32_t windows_process_t::LocalFree(uint32_t hMem) { return GlobalFree(hMem); }

uint32_t windows_process_t::GlobalLock(uint32_t hMem) { return hMem; }

uint32_t windows_process_t::GlobalHandle(uint32_t pMem) { return pMem; }

// No lock count is kept, so there is nothing to lower.
uint32_t windows_process_t::GlobalUnlock(uint32_t) { return 1; }

uint32_t windows_process_t::GlobalMemoryStatus(uint32_t lpBuffer)
{
    // The fields of MEMORYSTATUS in order: its own length of 32 bytes, a load of 50 percent, then
    // total and available bytes of physical memory (64 and 32 MiB), paging file (128 and 64 MiB)
    // and address space (2 and 1 GiB). The load has to agree with the physical pair.
    static constexpr uint32_t answer[8] = {32,        50,         0x4000000,  0x2000000,
                                           0x8000000, 0x4000000, 0x80000000, 0x40000000};
    write_guest(lpBuffer, answer, sizeof answer);
    return 0;
}

uint32_t windows_process_t::VirtualAlloc(uint32_t lpAddress, uint32_t dwSize, uint32_t flAllocationType, uint32_t)
{
    if (flAllocationType & ~(mem_commit | mem_reserve))
        machine->fatal_error("Unhandled VirtualAlloc type %Xh\n", flAllocationType);
    const uint32_t address = lpAddress & ~(page - 1);
    const uint64_t size = page_up(dwSize);
    if (size == 0)
        return set_last_error(error_invalid_parameter, 0);
    // A commit without an address reserves as well, as on Win32. A commit with an address takes
    // the branch below, which reserves nothing and only checks that the range lies in one region.
    const bool reserve = (flAllocationType & mem_reserve) || (flAllocationType == mem_commit && address == 0);
    if (!reserve)
        return inside_one_region(va, address, size) ? address : set_last_error(error_invalid_parameter, 0);
    if (size > UINT32_MAX)
        return set_last_error(error_not_enough_memory, 0);
    if (address != 0) {
        // A reservation starts on a granule boundary, so the end is counted from the address
        // rounded down to it. With a granule shift of 16, address 12345000h and size 2000h end at
        // 12342000h.
        const uint64_t end = (uint64_t(address >> va.granule_shift) << va.granule_shift) + size;
        const range_allocator_t::span_t next = va.next_block(address);
        // Refuses an address inside a block, and a range that the next block above would cut into.
        // An end of 0 in next means that no block follows.
        if (va.block_holding(address).end != 0 || (next.end != 0 && next.start < end))
            return set_last_error(error_invalid_parameter, 0);
    }
    // Reservations come zeroed, so nothing is cleared here.
    const reservation_t reserved = reserve_virtual(uint32_t(size), address);
    if (reserved.address == 0)
        return set_last_error(error_not_enough_memory, 0);
    // Recorded by start address, which is what VirtualFree looks up before it releases anything.
    virtual_regions.insert(reserved.address);
    return reserved.address;
}

uint32_t windows_process_t::VirtualFree(uint32_t lpAddress, uint32_t dwSize, uint32_t dwFreeType)
{
    if (dwFreeType & ~(mem_decommit | mem_release))
        machine->fatal_error("Unhandled VirtualFree type %Xh\n", dwFreeType);
    const uint32_t address = lpAddress & ~(page - 1);
    const auto region = region_at(va, address);
    // Both kinds of free need the region's first page; an address further inside is refused.
    if (!region || region->start != address)
        return set_last_error(error_invalid_parameter, 0);
    if (dwFreeType & mem_release) {
        // Being reserved in va is not enough for a release. A start that is not in virtual_regions
        // is refused, which keeps ranges reserved by other means from being freed here. Erasing
        // first also makes a second release fail.
        if (virtual_regions.erase(address) == 0)
            return set_last_error(error_invalid_parameter, 0);
        free_virtual(address);
        return 1;
    }
    if (dwFreeType & mem_decommit) {
        // Cut to the region's end so that the fill cannot reach a neighbour. The region stays
        // reserved, and the pages are cleared because a later commit inside it clears nothing,
        // while the guest expects zeroes.
        const uint64_t count = std::min(page_up(dwSize), region->end - address);
        cpu->memory_fill(address, 0, uint32_t(count), false);
        if (!cpu->flat)
            i386::throw_recorded_fault(*cpu);
    }
    return 1;
}

uint32_t windows_process_t::VirtualProtect(uint32_t lpAddress, uint32_t dwSize, uint32_t, uint32_t lpflOldProtect)
{
    if (!inside_one_region(va, lpAddress, dwSize))
        return set_last_error(error_invalid_parameter, 0);
    // Protection is neither stored nor changed, so the old one is reported as PAGE_READWRITE
    // whatever was set before.
    if (lpflOldProtect != 0)
        write_guest(lpflOldProtect, &page_readwrite, 4);
    return 1;
}

uint32_t windows_process_t::VirtualQuery(uint32_t lpAddress, uint32_t lpBuffer, uint32_t dwLength)
{
    const uint32_t base = lpAddress & ~(page - 1);
    // The words of MEMORY_BASIC_INFORMATION, filled in first for a free page: base address,
    // allocation base, allocation protection, region size, state, protection and type.
    uint32_t information[7] = {base, 0, 0, page, mem_free, 0, 0};
    if (const auto region = region_at(va, base)) {
        information[1] = region->start;
        // The size runs from the queried page to the region's end, not from its start: a query at
        // 13000h in a region from 10000h to 18000h gives 5000h.
        information[3] = uint32_t(region->end - base);
        information[4] = mem_commit;
        information[6] = mem_private;
    } else {
        std::fputs("VirtualQuery on a free region\n", stderr);
    }
    // A short buffer gets the leading bytes only, and the returned count says how many.
    const uint32_t count = std::min<uint32_t>(dwLength, sizeof information);
    write_guest(lpBuffer, information, count);
    return count;
}

uint32_t windows_process_t::IsBadCodePtr(uint32_t lpfn) { return region_at(va, lpfn) ? 0 : 1; }

uint32_t windows_process_t::IsBadReadPtr(uint32_t lp, uint32_t ucb) { return inside_one_region(va, lp, ucb) ? 0 : 1; }

// Every reserved range counts as writable, so the read probe answers for both.
uint32_t windows_process_t::IsBadWritePtr(uint32_t lp, uint32_t ucb) { return IsBadReadPtr(lp, ucb); }

// Whatever process the handle names, the copy stays in the calling
// process's address space.
uint32_t windows_process_t::copy_process_memory(uint32_t process_handle, uint32_t address, uint32_t buffer,
                                                uint32_t size, uint32_t count_address, bool into_regions)
{
    // FFFFFFFFh is the pseudo handle of the current process and is not in the handle table. Any
    // other value must name a process object.
    const bool known = process_handle == 0xFFFFFFFF
                           ? bool(owner->running_process)
                           : handles->lookup(process_handle) && handles->lookup(process_handle)->type == process_t::handle_type;
    if (!known)
        return set_last_error(error_invalid_parameter, 0);
    constexpr uint32_t piece_limit = 0x10000;
    std::vector<uint8_t> piece;
    uint32_t done = 0;
    // Copies piece by piece through a host buffer, looking the region up again each time, so a
    // copy can cross adjacent regions. Only the address side is looked up in va; the buffer side
    // is left to the guest access calls.
    while (done < size) {
        const auto region = region_at(va, address + done);
        if (!region)
            break;
        // The smallest of what is left, what the region still holds and 64 KiB. For 1000h bytes at
        // 11800h in a region ending at 12000h, the first piece is 800h; if 12000h is free, the
        // loop ends with done at 800h.
        const uint32_t count =
            uint32_t(std::min<uint64_t>({uint64_t(size - done), region->end - (address + done), piece_limit}));
        piece.resize(count);
        if (into_regions) {
            read_guest(buffer + done, piece.data(), count);
            write_guest(address + done, piece.data(), count);
        } else {
            read_guest(address + done, piece.data(), count);
            write_guest(buffer + done, piece.data(), count);
        }
        done += count;
    }
    // The count is written after a partial copy too, so the guest learns how far it got. A size of
    // 0 copies nothing and succeeds.
    if (count_address != 0)
        write_guest(count_address, &done, 4);
    return done == size ? 1 : set_last_error(error_invalid_access, 0);
}

uint32_t windows_process_t::ReadProcessMemory(uint32_t hProcess, uint32_t lpBaseAddress, uint32_t lpBuffer,
                                              uint32_t nSize, uint32_t lpNumberOfBytesRead)
{
    return copy_process_memory(hProcess, lpBaseAddress, lpBuffer, nSize, lpNumberOfBytesRead, false);
}

uint32_t windows_process_t::WriteProcessMemory(uint32_t hProcess, uint32_t lpBaseAddress, uint32_t lpBuffer,
                                               uint32_t nSize, uint32_t lpNumberOfBytesWritten)
{
    return copy_process_memory(hProcess, lpBaseAddress, lpBuffer, nSize, lpNumberOfBytesWritten, true);
}

} // namespace windows
