#pragma once

// Host-side access to the flat guest space. The space is a reservation with
// holes, and a host access into a hole is a crash, so host code checks the
// committed-page map first. Every form checks the whole range before it
// copies anything: a refused access writes nothing at all.

#include <cstdint>

#include "cpu/host_memory.h"
#include "cpu/i386.h"

namespace i386 {

// Whether every byte of [linear, linear + size) is committed (and writable
// for a write). A range that runs past 4 GiB is refused there; no wrap.
// On refusal *failed is the first address that is not accessible.
bool flat_range_ok(const i386_t& cpu, uint32_t linear, uint64_t size, bool write, uint32_t* failed);

// Checking forms, for worker threads and diagnostics: false when the range
// is not accessible, with no byte copied and no CPU state touched.
bool try_read(const i386_t& cpu, uint32_t linear, void* destination, uint64_t size);
bool try_write(const i386_t& cpu, uint32_t linear, const void* source, uint64_t size);

// Raising forms, for the emulation thread: a refused range prints "PF
// Exception", sets CR2 and throws #PF (bit 1 for a write, bit 2 at CPL 3).
[[noreturn]] void raise_flat_page_fault(i386_t& cpu, uint32_t linear, bool write);
// Raises as the forms below do unless the whole range is accessible.
void check_guarded(i386_t& cpu, uint32_t linear, uint64_t size, bool write);
void read_guarded(i386_t& cpu, uint32_t linear, void* destination, uint64_t size);
void write_guarded(i386_t& cpu, uint32_t linear, const void* source, uint64_t size);

// One access of up to four bytes: one map byte per end of the access.
inline bool flat_access_ok(const i386_t& cpu, uint32_t linear, unsigned bytes, bool write)
{
    const uint8_t* states = cpu.committed_pages;
    if (!states)
        return true;
    const uint8_t need = write ? page_read_write : page_read_only;
    const uint64_t last = uint64_t(linear) + bytes - 1;
    return (states[linear >> cpu.committed_shift] & need) == need &&
        (states[last >> cpu.committed_shift] & need) == need;
}

template <unsigned bits>
inline uint32_t read_guarded(i386_t& cpu, uint32_t linear)
{
    if (!flat_access_ok(cpu, linear, bits / 8, false)) [[unlikely]] {
        uint32_t failed = linear;
        flat_range_ok(cpu, linear, bits / 8, false, &failed);
        raise_flat_page_fault(cpu, failed, false);
    }
    return load_host<bits>(cpu.guest_space() + linear);
}

template <unsigned bits>
inline void write_guarded(i386_t& cpu, uint32_t linear, uint32_t value)
{
    if (!flat_access_ok(cpu, linear, bits / 8, true)) [[unlikely]] {
        uint32_t failed = linear;
        flat_range_ok(cpu, linear, bits / 8, true, &failed);
        raise_flat_page_fault(cpu, failed, true);
    }
    store_host<bits>(cpu.guest_space() + linear, value);
}

} // namespace i386
