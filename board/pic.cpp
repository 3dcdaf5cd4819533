/*
 * Collects interrupt requests from the components, ranks them on two chips and gives the CPU one
 * request line and a vector. `set_irq` records a request, `update` carries the slave's output into
 * the master and the master's into the CPU, `acknowledge` moves a request into service, and an end
 * of interrupt lets the next one through. A chip with a line in service offers nothing further, so
 * its interrupts do not nest. `install_io` must run before a slave line is raised, because it sets
 * the cascade line that `update` drives.
 */
#include "board/pic.h"

#include "cpu/i386.h"
#include "game/system_desc.h"
#include "board/system.h"

#include <bit>

namespace {

// The highest pending line wins.
uint8_t highest_line(uint8_t bits) { return uint8_t(7 - std::countl_zero(bits)); }

uint8_t unmasked(const pic_t::chip_t& chip) { return chip.irr & ~chip.imr; }

} // namespace

pic_t::pic_t(system_t& machine) : component_t(machine), log(machine.logger("pic")) {}

void pic_t::install_io(i386::i386_t& cpu)
{
    const osenv_t osenv = system.definition().osenv;
    const bool towns = osenv == osenv_t::fmtowns;
    const bool protected_bases = towns || osenv == osenv_t::win32;
    master.base_port = towns ? 0x00 : 0x20;
    slave.base_port = towns ? 0x10 : 0xA0;
    master.vector_base = protected_bases ? 0x40 : 0x08;
    slave.vector_base = protected_bases ? 0x48 : 0x70;
    slave.cascade_line = towns ? 7 : 2;
    const uint32_t stride = towns ? 2 : 1;

    i386::i386_handler_t* command = cpu.alloc_handler();
    command->owner = this;
    command->set_read8_all<pic_t, &pic_t::read_0>()->set_write8_all<pic_t, &pic_t::write_0>();
    i386::i386_handler_t* data = cpu.alloc_handler();
    data->owner = this;
    data->set_read8_all<pic_t, &pic_t::read_1>()->set_write8_all<pic_t, &pic_t::write_1>();
    // Both chips share the two handlers, so the port number is all that tells `chip_of` which one
    // is meant.
    for (const chip_t* chip : {&master, &slave}) {
        cpu.map_io(chip->base_port, 1, command);
        cpu.map_io(chip->base_port + stride, 1, data);
    }
}

pic_t::chip_t& pic_t::chip_of(uint32_t port)
{
    // Compares only the high nibble, so command and data ports select the same chip: A0h and A1h,
    // or 10h and 12h on the FM Towns, are the slave.
    return ((port ^ slave.base_port) & 0xF0) == 0 ? slave : master;
}

void pic_t::set_irq(uint8_t line, uint8_t level)
{
    std::lock_guard guard(lock);
    chip_t& chip = line & 8 ? slave : master;
    const uint8_t bit = uint8_t(1u << (line & 7));
    const uint8_t before = chip.irr;
    level &= 1;
    // A level-triggered line has its request follow the input, so lowering the input withdraws it.
    // An edge-triggered request stays until it is acknowledged.
    if (chip.level_mask & bit) {
        chip.irr = level ? chip.irr | bit : chip.irr & ~bit;
    } else {
        if (level && !(chip.line_levels & bit)) {
            if (chip.irr & bit) {
                uint8_t& queued = chip.queued[line & 7];
                // Stops at 255, since wrapping to 0 would lose the whole backlog.
                if (queued != 255)
                    ++queued;
            } else {
                chip.irr |= bit;
            }
        }
        chip.line_levels = level ? chip.line_levels | bit : chip.line_levels & ~bit;
    }
    if (chip.irr != before)
        update();
}

bool pic_t::is_requested(uint8_t line) const
{
    const chip_t& chip = line & 8 ? slave : master;
    return chip.irr & (1u << (line & 7));
}

void pic_t::update()
{
    // The slave comes first because its change re-enters `set_irq`, and possibly this method, to
    // alter the master's request; the recursive lock allows that. Storing `output` before the call
    // lets the nested run see no slave change and ends the recursion.
    const uint8_t slave_wanted = !slave.isr && unmasked(slave);
    if (slave_wanted != slave.output) {
        slave.output = slave_wanted;
        set_irq(slave.cascade_line, slave_wanted);
    }
    const uint8_t master_wanted = !master.isr && unmasked(master);
    if (master_wanted != master.output) {
        master.output = master_wanted;
        i386::i386_t& cpu = *system.cpu;
        cpu.intr_line = master_wanted ? 0xFF : 0;
        // Ends the slice only if the guest's interrupt flag (bit 9) is set. Otherwise `intr_line`
        // simply stays raised.
        if (master_wanted && (cpu.flags_sys & 0x200))
            cpu.keep_running = 0;
    }
}

uint8_t pic_t::acknowledge()
{
    std::lock_guard guard(lock);
    uint8_t vector = 0;
    if (!master.isr && unmasked(master)) {
        const uint8_t line = highest_line(unmasked(master));
        master.irr &= ~(1u << line);
        master.isr = uint8_t(1u << line);
        vector = uint8_t(master.vector_base + line);
        if (line == slave.cascade_line && !slave.isr && unmasked(slave)) {
            const uint8_t slave_line = highest_line(unmasked(slave));
            slave.irr &= ~(1u << slave_line);
            slave.isr = uint8_t(1u << slave_line);
            vector = uint8_t(slave.vector_base + slave_line);
        }
    }
    // Lowers the outputs of the chips now in service. The slave's next rise is then a new edge for
    // the master, without which a further slave request would go unnoticed.
    update();
    return vector;
}

void pic_t::end_of_interrupt(uint8_t line)
{
    std::lock_guard guard(lock);
    if (line & 8) {
        slave.isr &= ~(1u << (line & 7));
        master.isr &= ~(1u << (slave.cascade_line & 7));
    } else {
        master.isr &= ~(1u << (line & 7));
    }
    update();
}

bool pic_t::tick()
{
    std::lock_guard guard(lock);
    // After the timers fell behind, the backlog of both chips is dropped instead of being replayed
    // in a burst.
    if (system.timers.fell_behind) {
        system.timers.fell_behind = 0;
        for (chip_t* chip : {&master, &slave})
            for (uint8_t& queued : chip->queued)
                queued = 0;
        return false;
    }
    bool replayed = false;
    for (int chip_index = 1; chip_index >= 0; --chip_index) {
        chip_t& chip = chip_index ? slave : master;
        for (int line = 7; line >= 0; --line) {
            uint8_t& queued = chip.queued[line];
            const uint8_t limit = chip.queue_limit[line];
            // A line still requested must wait, as another edge would only be queued again.
            if (!limit || !queued || (chip.irr & (1u << line)))
                continue;
            // A backlog above the limit is discarded whole: with a limit of 4, a count of 4 is
            // replayed one by one, but 5 becomes 0.
            if (queued > limit) {
                queued = 0;
                continue;
            }
            --queued;
            const uint8_t global = uint8_t(chip_index * 8 + line);
            set_irq(global, 1);
            set_irq(global, 0);
            replayed = true;
        }
    }
    return replayed;
}

uint8_t pic_t::read_0(uint32_t port)
{
    const chip_t& chip = chip_of(port);
    return chip.read_isr ? chip.isr : chip.irr;
}

uint8_t pic_t::read_1(uint32_t port) { return chip_of(port).imr; }

void pic_t::write_1(uint32_t port, uint8_t value)
{
    std::lock_guard guard(lock);
    chip_of(port).imr = value;
    update();
}

void pic_t::write_0(uint32_t port, uint8_t value)
{
    if (value & 0x10)
        system.fatal_error("Unsupported PIC initialization command write to %Xh = %Xh\n", port, value);
    chip_t& chip = chip_of(port);
    if (value & 0x08) {
        if (value & 0x40)
            system.fatal_error("Unsupported PIC attempt to set special mask mode %Xh = %Xh\n", port, value);
        if (value & 0x04)
            system.fatal_error("Unsupported PIC poll command %Xh = %Xh\n", port, value);
        if (value & 0x02)
            chip.read_isr = value & 1;
        return;
    }
    std::lock_guard guard(lock);
    switch (value >> 5) {
    case 1:
        // `acknowledge` puts one line at most in service, so clearing the register ends exactly
        // that one. Only the addressed chip is affected: after a slave interrupt the guest must
        // also end the master's.
        chip.isr = 0;
        update();
        break;
    case 3:
        chip.isr &= ~(1u << (value & 7));
        update();
        break;
    case 6:
        break;
    default:
        system.fatal_error("Unsupported PIC command write to %Xh = %Xh\n", port, value);
    }
}
