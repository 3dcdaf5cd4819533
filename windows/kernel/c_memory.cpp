// msvcrt.dll's memory-block routines. Moves and fills go through the CPU's
// block routines, which check the whole range first.

#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "windows/kernel/guest_bytes.h"

namespace windows {

// memmove's semantics for both: an overlapping memcpy is the guest's bug,
// and a move is what its own runtime did.
uint32_t windows_process_t::memcpy(uint32_t d, uint32_t s, uint32_t n)
{
    return memmove(d, s, n);
}

uint32_t windows_process_t::memmove(uint32_t d, uint32_t s, uint32_t n)
{
    if (n == 0)
        return d;
    if (!cpu->flat) {
        probe_pages(s, n, false);
        probe_pages(d, n, true);
    }
    cpu->memory_move(d, s, n, false);
    if (!cpu->flat)
        i386::throw_recorded_fault(*cpu);
    return d;
}

uint32_t windows_process_t::memset(uint32_t d, uint32_t c, uint32_t n)
{
    if (n == 0)
        return d;
    if (!cpu->flat)
        probe_pages(d, n, true);
    cpu->memory_fill(d, uint8_t(c), n, false);
    if (!cpu->flat)
        i386::throw_recorded_fault(*cpu);
    return d;
}

uint32_t windows_process_t::memchr(uint32_t p, uint32_t c, uint32_t n)
{
    guest_bytes_t memory(*cpu);
    for (uint32_t k = 0; k < n; ++k)
        if (memory.read8(p + k) == uint8_t(c))
            return p + k;
    return 0;
}

uint32_t windows_process_t::memcmp(uint32_t a, uint32_t b, uint32_t n)
{
    guest_bytes_t memory(*cpu);
    for (uint32_t k = 0; k < n; ++k) {
        const uint8_t x = memory.read8(a + k), y = memory.read8(b + k);
        if (x != y)
            return x < y ? 0xFFFFFFFF : 1;
    }
    return 0;
}

} // namespace windows
