/*
 * Port input and output for the guest: each access is first checked against IOPL and the TSS's I/O
 * bitmap, then passed to the port. The `op_` entries wrap both steps so that an exception ends up
 * captured in the CPU and the caller gets a plain return value.
 */
#include "cpu/guest_access.h"

namespace i386 {

template <unsigned mode>
void i386_t::check_io_in(uint32_t port, uint32_t width)
{
    if (!(cr[0] & 1))
        return;
    // In virtual-8086 mode IOPL grants nothing here, so the bitmap decides even when IOPL is 3.
    if (!(flags_sys & eflags_vm) && iopl(*this) >= cpl)
        return;
    const segment_cache_t& tr = seg[TR];
    if (tr.read_lo > 102 || tr.read_hi < 103)
        throw GP(0);
    const uint32_t offset = guest_read<16, mode>(*this, tr.base + 102) + (port & 0xFFFF) / 8;
    // Both bytes of the bitmap word must lie inside the TSS.
    if (offset < tr.read_lo || offset >= tr.read_hi)
        throw GP(0);
    // A word is read because the ports may straddle a byte. Port 3F9h with width 2 reads at bitmap
    // byte 7Fh and tests bits 1 and 2; four ports from bit 7 reach bit 10.
    const uint32_t bits = guest_read<16, mode>(*this, tr.base + offset);
    if ((bits >> (port & 7)) & ((1u << width) - 1))
        throw GP(0);
}

void i386_t::check_io_permission(uint32_t port, uint32_t width) { check_io_in<0>(port, width); }

namespace {

template <unsigned mode, unsigned bits>
uint32_t guarded_in(i386_t& cpu, uint32_t port)
{
    try {
        cpu.check_io_in<mode>(port, bits / 8);
        // Records capture their own exceptions; a fault they recorded still
        // makes this access fail.
        const uint32_t value = cpu.port_read<bits>(port);
        throw_recorded_fault(cpu);
        return value;
    } catch (...) {
        // The 0 returned after a fault can also be a valid port value, so it does not tell the two
        // apart.
        capture_exception(cpu);
        return 0;
    }
}

// Returns 0 on success and all ones on a fault. A refused port is never written, but a fault that
// a record captured is found only after the write was issued.
template <unsigned mode, unsigned bits>
uint32_t guarded_out(i386_t& cpu, uint32_t port, uint32_t value)
{
    try {
        cpu.check_io_in<mode>(port, bits / 8);
        cpu.port_write<bits>(port, value);
        throw_recorded_fault(cpu);
        return 0;
    } catch (...) {
        capture_exception(cpu);
        return 0xFFFFFFFF;
    }
}

} // namespace

uint8_t i386_t::op_in8(uint32_t port) { return uint8_t(guarded_in<0, 8>(*this, port)); }
uint16_t i386_t::op_in16(uint32_t port) { return uint16_t(guarded_in<0, 16>(*this, port)); }
uint32_t i386_t::op_in32(uint32_t port) { return guarded_in<0, 32>(*this, port); }
uint32_t i386_t::op_out8(uint32_t port, uint8_t value) { return guarded_out<0, 8>(*this, port, value); }
uint32_t i386_t::op_out16(uint32_t port, uint16_t value) { return guarded_out<0, 16>(*this, port, value); }
uint32_t i386_t::op_out32(uint32_t port, uint32_t value) { return guarded_out<0, 32>(*this, port, value); }
// These differ from the entries above only in the mode used for the TSS reads.
uint8_t i386_t::op_in8_flat(uint32_t port) { return uint8_t(guarded_in<4, 8>(*this, port)); }
uint16_t i386_t::op_in16_flat(uint32_t port) { return uint16_t(guarded_in<4, 16>(*this, port)); }
uint32_t i386_t::op_in32_flat(uint32_t port) { return guarded_in<4, 32>(*this, port); }
uint32_t i386_t::op_out8_flat(uint32_t port, uint8_t value) { return guarded_out<4, 8>(*this, port, value); }
uint32_t i386_t::op_out16_flat(uint32_t port, uint16_t value) { return guarded_out<4, 16>(*this, port, value); }
uint32_t i386_t::op_out32_flat(uint32_t port, uint32_t value) { return guarded_out<4, 32>(*this, port, value); }

} // namespace i386
