#pragma once

// Paged guest accesses of the protected-mode routines. The memory path
// records a page fault and yields 0; these throw the recorded fault at once,
// so that a transfer never decides on a zero read in place of a descriptor or
// a frame, and never completes with its frame unwritten.

#include <cstdint>

#include "cpu/guarded_access.h"
#include "cpu/i386.h"

namespace i386 {

inline constexpr uint32_t eflags_tf = 0x100;
inline constexpr uint32_t eflags_if = 0x200;
inline constexpr uint32_t eflags_iopl = 0x3000;
inline constexpr uint32_t eflags_nt = 0x4000;
inline constexpr uint32_t eflags_vm = 0x20000;
inline constexpr uint32_t eflags_vif = 0x80000;

// The slot enumerator SS hides the #SS exception's name.
using stack_fault_t = struct SS;

inline void throw_recorded_fault(const i386_t& cpu)
{
    if (cpu.pending_vector)
        throw i386_exception_t{uint8_t(cpu.pending_vector), cpu.pending_error};
}

// Mode 0 goes through the page maps; mode 4 reads the flat guest space
// through the committed-page map, which throws the #PF of a hole.
template <unsigned bits, unsigned mode = 0>
inline uint32_t guest_read(i386_t& cpu, uint32_t linear)
{
    if constexpr (mode == 4) {
        return read_guarded<bits>(cpu, linear);
    } else {
        const uint32_t value = cpu.memory_read<mode, bits>(linear);
        throw_recorded_fault(cpu);
        return value;
    }
}

template <unsigned bits, unsigned mode = 0>
inline void guest_write(i386_t& cpu, uint32_t linear, uint32_t value)
{
    if constexpr (mode == 4) {
        write_guarded<bits>(cpu, linear, value);
    } else {
        cpu.memory_write<mode, bits>(linear, value);
        throw_recorded_fault(cpu);
    }
}

// A push on the current stack: paged through SS base and the stack mask,
// flat at ESP with ESP lowered as a whole.
template <unsigned mode, unsigned bits>
inline void stack_push(i386_t& cpu, uint32_t value)
{
    if constexpr (mode == 4) {
        const uint32_t top = cpu.regs[ESP] - bits / 8;
        guest_write<bits, 4>(cpu, top, value);
        cpu.regs[ESP] = top;
    } else if constexpr (bits == 32) {
        cpu.stack_push32(value);
    } else {
        cpu.stack_push16(value);
    }
}

template <unsigned mode>
inline void stack_push(i386_t& cpu, bool wide, uint32_t value)
{
    if (wide)
        stack_push<mode, 32>(cpu, value);
    else
        stack_push<mode, 16>(cpu, value);
}

// Where the current stack's offsets are counted from.
template <unsigned mode>
inline uint32_t stack_base(const i386_t& cpu)
{
    return mode == 4 ? 0 : cpu.seg[SS].base;
}

inline bool protected_mode(const i386_t& cpu) { return (cpu.cr[0] & 1) && !(cpu.flags_sys & eflags_vm); }
inline unsigned descriptor_dpl(const segment_cache_t& record) { return (record.raw_hi >> 13) & 3; }
inline bool descriptor_present(const segment_cache_t& record) { return record.raw_hi & 0x8000; }
inline bool conforming_code(const segment_cache_t& record) { return (record.raw_hi & 0x1C00) == 0x1C00; }
inline bool within_bounds(const segment_cache_t& record, uint32_t offset)
{
    return offset >= record.read_lo && offset <= record.read_hi;
}
inline unsigned iopl(const i386_t& cpu) { return (cpu.flags_sys >> 12) & 3; }

// Byte limit of a descriptor, granularity applied.
inline uint32_t descriptor_limit(const segment_cache_t& record)
{
    const uint32_t limit = (record.raw_lo & 0xFFFF) | (record.raw_hi & 0xF0000);
    return (record.raw_hi & 0x800000) ? (limit << 12) | 0xFFF : limit;
}

// Type filters: bit n admits descriptor type n (S bit over the type bits).
inline constexpr uint32_t code_type_mask = 0xFF000000;
inline constexpr uint32_t writable_data_type_mask = 0x00CC0000;
inline constexpr uint32_t available_tss_type_mask = 0x00000202;
inline constexpr uint32_t busy_tss_type_mask = 0x00000808;
inline constexpr uint32_t any_tss_type_mask = 0x00000A0A;
inline constexpr uint32_t far_transfer_type_mask = 0xFF001232;

} // namespace i386
