// Out-of-line services of the system-instruction handlers. Each call into
// the machine runs inside the exception capture: a guest fault becomes the
// pending fault, anything else the pending error text.

#include "cpu/i386.h"

namespace i386 {

void i386_t::op_hlt()
{
    try {
        iface->hlt();
    } catch (...) {
        capture_exception(*this);
    }
}

void i386_t::op_custom(uint16_t operation)
{
    try {
        iface->custom_op(operation);
    } catch (...) {
        capture_exception(*this);
    }
}

uint16_t i386_t::op_icebp(uint16_t token)
{
    try {
        return iface->idle_trap(token);
    } catch (...) {
        capture_exception(*this);
        return token;
    }
}

uint32_t i386_t::op_debug_trap()
{
    try {
        if (flat)
            deliver_interrupt_flat(0, 1, 0);
        else
            deliver_interrupt_paged(0, 1, 0);
        return 0;
    } catch (...) {
        capture_exception(*this);
        return 0xFFFFFFFF;
    }
}

void i386_t::op_unimplemented(uint16_t token)
{
    try {
        fatal("Unimplemented token %04Xh", token);
    } catch (...) {
        capture_exception(*this);
    }
}

void i386_t::op_cpuid()
{
    switch (regs[EAX]) {
    case 0:
        regs[EAX] = 1;
        regs[EBX] = 0x756E6547;  // "Genu"
        regs[EDX] = 0x49656E69;  // "ineI"
        regs[ECX] = 0x6C65746E;  // "ntel"
        break;
    case 1:
        regs[EAX] = 0x529;       // family 5, model 2, stepping 9
        regs[EDX] = 0x800011;    // FPU, TSC, MMX
        break;
    default:
        break;
    }
}

int i386_t::debug_step_callback(uint32_t, uint64_t)
{
    return 0;
}

// The hooked instruction runs as it stands.
const uint8_t* i386_t::token_hook_callback(const uint8_t* instruction_start, uint16_t)
{
    return instruction_start;
}

} // namespace i386
