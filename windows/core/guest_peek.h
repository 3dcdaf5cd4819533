#pragma once

// Guest memory read and written from host code that must not raise a fault:
// the interrupt hooks, which run in ring 0 where a second fault has no
// handler, and scans of guest data that a bad pointer may end early.

#include "cpu/guarded_access.h"
#include "cpu/i386.h"

#include <cstdint>

namespace windows {

// False, and the CPU's pending fault left as it was, when any byte cannot be
// read; the flat form then copies nothing.
inline bool peek_guest(i386::i386_t& cpu, uint32_t address, void* destination, uint32_t size)
{
    if (cpu.flat)
        return i386::try_read(cpu, address, destination, size);
    const uint32_t pending = cpu.pending_vector;
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint32_t k = 0; k < size; ++k) {
        bytes[k] = uint8_t(cpu.memory_read<0, 8>(address + k));
        if (cpu.pending_vector != pending) {
            cpu.pending_vector = pending;
            return false;
        }
    }
    return true;
}

// The flat form writes nothing unless every byte can be written; a paged
// write may stop part-way.
inline bool poke_guest(i386::i386_t& cpu, uint32_t address, const void* source, uint32_t size)
{
    if (cpu.flat)
        return i386::try_write(cpu, address, source, size);
    const uint32_t pending = cpu.pending_vector;
    const auto* bytes = static_cast<const uint8_t*>(source);
    for (uint32_t k = 0; k < size; ++k) {
        cpu.memory_write<0, 8>(address + k, bytes[k]);
        if (cpu.pending_vector != pending) {
            cpu.pending_vector = pending;
            return false;
        }
    }
    return true;
}

} // namespace windows
