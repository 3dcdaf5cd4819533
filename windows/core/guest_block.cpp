/*
 * Takes, moves and frees a block's memory. Allocation and release both go through resize, which
 * the move assignment calls with 0 to drop what it holds. New memory is had and filled before the
 * old is given back, and the fields change last, so a throw for want of memory leaves the block as
 * it was. The process is looked up by handle each time and not kept as a pointer, since it may end
 * before the block does.
 */
#include "windows/core/guest_block.h"

#include "lib/exception.h"
#include "windows/core/heap.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace windows {

namespace {

// The owning process while it can still take and give back memory; null
// when it is gone, ending or the environment is being torn down.
windows_process_t* live_owner(windows_t* owner, uint32_t owner_handle)
{
    if (!owner || owner->shutting_down)
        return nullptr;
    handle_base_t* object = owner->handle_table->lookup(owner_handle);
    // The type is checked before the cast below, as the handle table holds other kinds of object
    // too.
    if (!object || object->type != process_t::handle_type)
        return nullptr;
    windows_process_t* process = static_cast<process_t*>(object)->process.get();
    return process && !process->stopping ? process : nullptr;
}

} // namespace

// The source keeps its owner but no host pointer, so its destructor frees nothing.
guest_block_t::guest_block_t(guest_block_t&& other) noexcept
    : owner(other.owner),
      owner_handle(other.owner_handle),
      from_heap(other.from_heap),
      size(std::exchange(other.size, 0)),
      capacity(std::exchange(other.capacity, 0)),
      guest_address(std::exchange(other.guest_address, 0)),
      host(std::exchange(other.host, nullptr))
{
}

guest_block_t& guest_block_t::operator=(guest_block_t&& other) noexcept
{
    if (this != &other) {
        // Done before the owner fields are replaced, as the release needs the ones this memory
        // came from.
        resize(0, false);
        owner = other.owner;
        owner_handle = other.owner_handle;
        from_heap = other.from_heap;
        size = std::exchange(other.size, 0);
        capacity = std::exchange(other.capacity, 0);
        guest_address = std::exchange(other.guest_address, 0);
        host = std::exchange(other.host, nullptr);
    }
    return *this;
}

void guest_block_t::resize(uint32_t new_size, bool force)
{
    if (new_size != 0 && capacity >= new_size && !force) {
        size = new_size;
        return;
    }
    uint32_t address = 0;
    uint8_t* memory = nullptr;
    uint8_t heap_memory = 0;
    if (new_size != 0) {
        if (owner) {
            windows_process_t* process = live_owner(owner, owner_handle);
            if (!process)
                throw zul::string_exception_t("Failed to allocate memory");
            // Without a process heap even a small block is a reservation, so from_heap, not the
            // size, tells how to free it.
            if (new_size < heap_limit && process->process_heap) {
                std::tie(address, memory) = process->process_heap_alloc(new_size);
                heap_memory = 1;
            } else {
                const windows_process_t::reservation_t reserved = process->reserve_virtual(new_size, 0);
                if (reserved.address == 0)
                    throw zul::string_exception_t("Failed to allocate memory");
                address = reserved.address;
                memory = reserved.host;
            }
        } else {
            memory = new uint8_t[new_size];
        }
        // A forced resize from 100 to 40 bytes copies 40; a block that was empty has nothing to
        // copy.
        if (size != 0 && host)
            std::memcpy(memory, host, std::min(size, new_size));
    }
    // With the process gone or stopping nothing is given back to it, and the fields below are
    // still reset.
    if (host) {
        if (!owner) {
            delete[] host;
        } else if (windows_process_t* process = live_owner(owner, owner_handle)) {
            if (from_heap)
                process->heap_free(process->process_heap.handle(), 0, guest_address);
            else
                process->free_virtual(guest_address);
        }
    }
    size = capacity = new_size;
    guest_address = address;
    host = memory;
    from_heap = heap_memory;
}

} // namespace windows
