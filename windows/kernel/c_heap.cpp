// msvcrt.dll's allocator on the process heap, getenv, _errno and
// __dllonexit.

#include "windows/core/windows_process.h"

#include "windows/core/heap.h"
#include "windows/core/thread.h"

namespace windows {

uint32_t windows_process_t::malloc(uint32_t size) { return heap_alloc(process_heap.handle(), 0, size); }

// A product that does not fit 32 bits is refused: a block of its low half
// would be overrun by the guest.
uint32_t windows_process_t::calloc(uint32_t count, uint32_t size)
{
    const uint64_t total = uint64_t(count) * size;
    if (total > UINT32_MAX)
        return 0;
    return heap_alloc(process_heap.handle(), heap_zero_memory, uint32_t(total));
}

uint32_t windows_process_t::realloc(uint32_t address, uint32_t size)
{
    return heap_realloc(process_heap.handle(), 0, address, size);
}

// What is no block of the heap, 0 among them, leaves ERROR_INVALID_PARAMETER.
uint32_t windows_process_t::free(uint32_t address)
{
    const uint32_t result = heap_free(process_heap.handle(), 0, address);
    return result ? result : set_last_error(87, 0);
}

// Every call makes a new block, which nothing frees: the guests keep the
// pointers as long as they like.
uint32_t windows_process_t::getenv(uint32_t name)
{
    const auto found = ustring_nocase_map_find(environment, get_ustring<false>(name, -1));
    if (found == environment.end())
        return 0;
    const uint32_t size = uint32_t(found->second.size() + 1);
    const uint32_t copy = heap_alloc(process_heap.handle(), 0, size);
    if (copy != 0)
        put_ustring<false>(copy, size, found->second);
    return copy;
}

// The slot in the calling thread's information block; no body writes it.
uint32_t windows_process_t::_errno()
{
    constexpr uint32_t errno_offset = 16;
    return calling_thread ? calling_thread->info_address() + errno_offset : 0;
}

// Nothing is recorded: the emulated DLLs are never unloaded.
uint32_t windows_process_t::__dllonexit(uint32_t function, uint32_t, uint32_t) { return function; }

} // namespace windows
