// The hook instruction 0F 0B iw and the other interrupt-facing slots of the
// CPU interface.

#include "board/system.h"

#include "cpu/i386.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "board/pic.h"
#include "machine/fmtowns.h"
#include "windows/core/windows.h"

void system_t::custom_op(uint16_t operation)
{
    if (state != 0) {
        // Held: the same hook runs again once the machine runs normally.
        cpu->eip = (cpu->eip - 4) & cpu->eip_mask;
        cpu->keep_running = 0;
        return;
    }
    serve_hook(operation);
    apply_posted_requests();
    if (timers.fire(host->now()) && cpu->intr_line)
        cpu->check_interrupts();
    cpu->keep_running = 0;
}

void system_t::serve_hook(uint16_t operation)
{
    // Also the services of components this machine lacks.
    if (operation < 0x100) {
        if (!hooks.serve(uint8_t(operation)))
            fatal_error("Unimplemented: custom %Xh", operation);
        return;
    }
    if (fmtowns && operation >= fmtowns_t::first_bios_operation && operation <= fmtowns_t::last_bios_operation) {
        fmtowns->bios_call(operation);
        return;
    }
    // Without Windows the operand has no owner and is ignored.
    if (windows)
        windows->handle_custom_op(operation);
}

uint8_t system_t::interrupt_acknowledge()
{
    const uint8_t vector = pic->acknowledge();
    // Vector 0 is no interrupt and no IRET will follow it.
    if (vector != 0)
        ++irq_depth;
    match_idle_loops();
    return vector;
}

void system_t::interrupt_return()
{
    if (irq_depth != 0)
        --irq_depth;
    if (irq_depth == 0)
        pic->tick();
    if (windows)
        windows->on_idle_tick();
    if (cpu->intr_line)
        cpu->check_interrupts();
}

uint64_t system_t::divide_overflow(bool is_signed, uint32_t width, uint64_t quotient)
{
    if (!desc->fixdiv0)
        return quotient;
    // A game that divides by zero in its frame loop would flood the console.
    if (divide_overflow_lines < 16) {
        ++divide_overflow_lines;
        printf("Blocked divide overflow exception\n");
    }
    const uint64_t all_ones = width == 8 ? 0xFF : width == 16 ? 0xFFFF : 0xFFFFFFFF;
    return is_signed ? all_ones >> 1 : all_ones;
}
