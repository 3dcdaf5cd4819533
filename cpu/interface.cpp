/*
 * Base services for a CPU without a machine: requests are declined, ignored or answered with a
 * neutral value.
 */
#include "cpu/interface.h"

#include "lib/logger.h"

#include <cstdio>

namespace i386 {

i386_memory_interface_t* i386_interface_t::create_memory_interface(uint64_t)
{
    return nullptr;
}

zul::logger_t* i386_interface_t::logger(const char*)
{
    // One static channel serves all interface objects and names, so callers must not delete it.
    static zul::logger_t shared;
    return &shared;
}

void i386_interface_t::fatal_error(const char*, ...) {}

void i386_interface_t::diagnostic(const char* line)
{
    std::fputs(line, stderr);
}

uint8_t i386_interface_t::interrupt_acknowledge()
{
    return 0;
}

void i386_interface_t::interrupt_return() {}

void i386_interface_t::hlt()
{
    // Dispatches virtually, so an override of fatal_error also decides what HLT does.
    fatal_error("Unimplemented: HLT");
}

void i386_interface_t::custom_op(uint16_t operation)
{
    fatal_error("Unimplemented: custom %Xh\n", operation);
}

uint16_t i386_interface_t::idle_trap(uint16_t token)
{
    return token;
}

uint64_t i386_interface_t::divide_overflow(bool, uint32_t, uint64_t quotient)
{
    return quotient;
}

} // namespace i386
