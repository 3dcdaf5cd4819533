#pragma once

// Port input and output: IN and OUT with an 8-bit port (E4h-E7h) or with
// DX (ECh-EFh), of a byte or the operand size.

#include "cpu/handlers/families.h"
#include "cpu/handlers/routines.h"

namespace i386 {
namespace ports {

// The instruction's port; devices see the instruction count and EIP of
// this instruction. The routine checks the permission and records any
// fault.
template <class B, bool dx>
[[gnu::always_inline]] inline uint32_t device_port(i386_t* cpu, const uint8_t* start, uint64_t bw, uint32_t token)
{
    const uint32_t port = dx ? uint16_t(cpu->regs[EDX]) : (token >> 8) & 0xFF;
    run::publish_eip<B>(cpu, start);
    run::sync_count(cpu, bw);
    return port;
}

template <class B, unsigned bits, bool dx>
run::result_t in(VX_PARAMS)
{
    const uint32_t port = device_port<B, dx>(cpu, start, bw, token);
    const uint32_t value = routines::port_in<B::flat, bits>(cpu, port);
    if (cpu->pending_vector)
        VX_FAULT(B);
    run::set_reg<bits>(cpu, EAX, value);
    if constexpr (dx)
        VX_NEXT_1BYTE(B);
    else
        VX_NEXT(B);
}

template <class B, unsigned bits, bool dx>
run::result_t out(VX_PARAMS)
{
    const uint32_t port = device_port<B, dx>(cpu, start, bw, token);
    if (routines::port_out<B::flat, bits>(cpu, port, run::get_reg<bits>(cpu, EAX)) || cpu->pending_vector)
        VX_FAULT(B);
    if constexpr (dx)
        VX_NEXT_1BYTE(B);
    else
        VX_NEXT(B);
}

} // namespace ports

template <class B>
void fill_ports(token_map_t& map)
{
    map.set_first_byte(0xE4, ports::in<B, 8, false>);
    map.set_first_byte(0xE5, ports::in<B, B::op, false>);
    map.set_first_byte(0xE6, ports::out<B, 8, false>);
    map.set_first_byte(0xE7, ports::out<B, B::op, false>);
    map.set_first_byte(0xEC, ports::in<B, 8, true>);
    map.set_first_byte(0xED, ports::in<B, B::op, true>);
    map.set_first_byte(0xEE, ports::out<B, 8, true>);
    map.set_first_byte(0xEF, ports::out<B, B::op, true>);
}

} // namespace i386
