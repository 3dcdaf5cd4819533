/*
 * Manages what one emulated process owns: its address space, heaps, segment loading and final
 * clean-up. A reservation takes a guest range from the range allocator, backs it with host memory
 * from the CPU and records the host pointer by start address. Guest addresses are later turned
 * into host pointers through that record, so allocator, CPU memory and record must change
 * together. Heap calls resolve a handle first and report failure as 0, whereas the process-heap
 * and throwing variants raise exceptions. Shutdown runs once, from the destructor at the latest.
 */
#include "windows/core/errors.h"
#include "windows/core/windows_process.h"

#include "audio/audio_generator.h"
#include "cpu/i386.h"
#include "lib/exception.h"
#include "board/system.h"
#include "windows/core/file.h"
#include "windows/core/heap.h"
#include "windows/core/ldt.h"
#include "windows/core/process.h"
#include "windows/core/resource.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/directx/renderer.h"
#include "windows/mm/mci_device.h"
#include "windows/thunks/global16.h"

#include <cstring>

namespace windows {

namespace {

// The address space's granule follows the host's pages: 16 KiB pages take
// 16 KiB granules, anything else 4 KiB.
uint32_t address_space_shift(i386::i386_t& cpu)
{
    // A granule is 1 shifted by this value: 14 gives 16,384 bytes and 12 gives 4,096. Without a
    // memory interface the smaller one applies.
    return cpu.mem_iface && cpu.mem_iface->page_size(0, 0) == 0x4000 ? 14 : 12;
}

} // namespace

windows_process_t::windows_process_t(windows_t& environment, i386::i386_t& processor, bool sixteen_bit)
    : owner(&environment),
      machine(environment.system),
      cpu(&processor),
      is_16bit(sixteen_bit ? 1 : 0),
      va(address_space_shift(processor)),
      handles(environment.handle_table.get()),
      log_api(machine->logger("win32")),
      log_msg(machine->logger("win32-msg")),
      log_memory(machine->logger("win32-memory")),
      log_sound(machine->logger("win32-sound")),
      log_longcall(machine->logger("win32-longcall")),
      log_rendertiming(machine->logger("win32-rendertiming")),
      log_patches(machine->logger("win32-patches"))
{
    va.add_region(0x100000, 0x80000000, nullptr);
}

windows_process_t::~windows_process_t() { shutdown(); }

// The order matters: host jobs finish first, then the renderer goes, then the threads, and last
// the device contexts and sound devices.
void windows_process_t::shutdown()
{
    if (stopping)
        return;
    // Set before anything is waited for or ended: a nested call returns at once, and a wait loop
    // of this process gives up with a time-out instead of yielding on.
    stopping = 1;
    // No job may outlive its process.
    for (const live_handle_t<thread_t>& thread : threads)
        if (thread->host_job && thread->host_job->result.valid())
            thread->host_job->result.wait();
    render_waiter.exchange(nullptr);
    destroy_renderer();
    calling_thread.reset();
    timer_thread.reset();
    // Each pass removes the front entry, either through the thread's termination or by hand, so
    // the loop ends even if termination leaves the list alone.
    while (!threads.empty()) {
        const live_handle_t<thread_t> first = threads.front();
        if (handles->lookup(first.handle()) == first.base())
            TerminateThread(first.handle(), 0);
        // A handle that names another object, or a clean-up that kept the
        // entry, must not stop the walk.
        if (!threads.empty() && threads.front().base() == first.base())
            threads.erase(threads.begin());
    }
    main_thread.reset();
    dc_cache.clear();
    // Sound devices close for good, however many opens the guest still
    // holds; the removed holder frees each one.
    close_for_good(waveouts);
    close_for_good(directsounds);
}

template <class T>
void windows_process_t::close_for_good(std::vector<live_handle_t<T>>& list)
{
    while (!list.empty()) {
        // The copy keeps a holder while the references are released one by one; erasing the entry
        // first means the list shrinks on every pass.
        const live_handle_t<T> first = list.front();
        list.erase(list.begin());
        handle_base_t* const object = first.base();
        while (object->ref_count > 0)
            object->release(first.handle());
    }
}

void windows_process_t::load_segment(i386::i386_registers_t& registers, uint8_t index, uint16_t selector) const
{
    // Selector 0 reads no table: the LDT register gets the empty table's record, other registers
    // the null segment.
    if (selector == 0) {
        registers.seg[index] = index == i386::LDTR ? i386::empty_ldt_record : i386::null_segment_record;
        return;
    }
    // Bits 0-1 are the privilege level, bit 2 picks the LDT, and the rest is the index times 8.
    // Selector 1Fh thus reads the descriptor at 18h past the LDT's offset, its entry 3.
    const uint32_t offset = (selector & 0xFFF8) + ((selector & 4) ? ldt_t::table_offset : 0);
    uint32_t descriptor[2];
    std::memcpy(descriptor, descriptor_tables + offset, sizeof descriptor);
    registers.seg[index].load_descriptor(selector, descriptor[0], descriptor[1]);
}

uint32_t windows_process_t::own_handle() const { return object ? object->handle : 0; }

uint32_t windows_process_t::host_page_size() const
{
    return cpu->mem_iface ? uint32_t(cpu->mem_iface->page_size(0, 0)) : 4096;
}

// For callers that cannot go on without the memory: an address of 0, the failure mark of a
// reservation, becomes an exception with their message.
windows_process_t::reservation_t windows_process_t::reserve_or_throw(uint32_t size, const char* message)
{
    const reservation_t reserved = reserve_virtual(size, 0);
    if (reserved.address == 0)
        throw zul::file_error_t(message);
    return reserved;
}

// Address 0 lets the allocator choose the place. Any other must be a multiple of the granule: with
// 4 KiB, 401000h passes and 401800h gives an empty result.
windows_process_t::reservation_t windows_process_t::reserve_virtual(uint32_t size, uint32_t address)
{
    const uint32_t granule = uint32_t(1) << va.granule_shift;
    if (address % granule != 0)
        return {};
    const uint32_t start = address ? va.allocate_at(address, size) : va.allocate(size);
    if (start == 0)
        return {};
    // The length is the allocator's, not the requested size, so that freeing, which asks for the
    // same value, covers exactly what was mapped.
    const uint64_t length = va.block_length(start);
    uint8_t* host = cpu->allocate_linear_memory(start, uint32_t(length));
    if (!host) {
        // The guest range is handed back, or it would stay taken with no memory behind it.
        va.free(start);
        return {};
    }
    reservation_hosts[start] = host;
    return {start, uint32_t(start + length), host};
}

uint32_t windows_process_t::free_virtual(uint32_t address)
{
    // Read first, since the length is needed by the steps below and is gone once the block is
    // freed. An address without a block gives 0 and changes nothing.
    const uint64_t length = va.block_length(address);
    if (length == 0)
        return 0;
    // Transfers in this range must be over before its host memory goes. The end is computed in 64
    // bits so that it cannot wrap.
    wait_for_transfers(address, uint64_t(address) + length);
    cpu->free_linear_memory(address, uint32_t(length));
    reservation_hosts.erase(address);
    return va.free(address) ? 1 : 0;
}

windows_process_t::span_t windows_process_t::guest_span(uint32_t address, uint32_t size) const
{
    // The span must lie in one block, since each block has its own host memory. In a block from
    // 100000h to 104000h, address 101000h with size 0 gives the remaining 3000h bytes, while size
    // 3001h gives an empty span.
    const range_allocator_t::span_t block = va.block_holding(address);
    if (block.end == 0 || uint64_t(address) + size > block.end)
        return {};
    auto host = reservation_hosts.find(block.start);
    if (host == reservation_hosts.end())
        return {};
    return {host->second + (address - host->first), size ? size : block.end - address};
}

heap_t* windows_process_t::heap_of(uint32_t heap_handle) const
{
    handle_base_t* object = handles->lookup(heap_handle);
    // The type is checked before the cast, so a handle of another kind gives null like an unknown
    // one.
    return object && object->type == heap_t::handle_type ? static_cast<heap_t*>(object) : nullptr;
}

// Returns the same block twice, as guest address and host pointer, with its bytes cleared.
std::pair<uint32_t, uint8_t*> windows_process_t::process_heap_alloc(uint32_t size)
{
    const uint32_t address = heap_alloc(process_heap.handle(), heap_zero_memory, size);
    if (address == 0)
        throw zul::string_exception_t("Out of memory allocating %d in process heap", int(size));
    return {address, process_heap->host_pointer(address)};
}

void windows_process_t::process_heap_free(uint32_t address)
{
    if (process_heap)
        heap_free(process_heap.handle(), 0, address);
}

uint32_t windows_process_t::heap_alloc(uint32_t heap_handle, uint32_t flags, uint32_t size)
{
    heap_t* heap = heap_of(heap_handle);
    if (!heap)
        return set_last_error(error_invalid_handle, 0);
    const uint32_t address = heap->alloc(size);
    if (address != 0 && (flags & heap_zero_memory) && size != 0)
        std::memset(heap->host_pointer(address), 0, size);
    return address;
}

uint32_t windows_process_t::heap_free(uint32_t heap_handle, uint32_t, uint32_t address)
{
    heap_t* heap = heap_of(heap_handle);
    if (!heap)
        return set_last_error(error_invalid_handle, 0);
    return heap->free(address) ? address : set_last_error(error_invalid_parameter, 0);
}

uint32_t windows_process_t::heap_realloc(uint32_t heap_handle, uint32_t flags, uint32_t address, uint32_t size)
{
    heap_t* heap = heap_of(heap_handle);
    if (!heap)
        return 0;
    // The heap stays for the whole call.
    const live_handle_t<heap_t> held(heap_handle, heap);
    // Read before the reallocation, which may move or resize the block. Growing from 20h to 50h
    // bytes with the zero flag clears 30h bytes from offset 20h and leaves the old content alone.
    const uint32_t old_size = address ? heap->block_size(address) : 0;
    const uint32_t result = heap->realloc(address, size, !(flags & heap_realloc_in_place_only));
    if (result != 0 && (flags & heap_zero_memory) && size > old_size)
        std::memset(heap->host_pointer(result) + old_size, 0, size - old_size);
    return result;
}

} // namespace windows
