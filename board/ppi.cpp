/*
 * Serves the keyboard data port and the control port beside it, passing their side effects to the
 * keyboard, timer and speaker. `port_b` keeps the last value written, which lets `write_b` act on
 * changed bits.
 */
#include "board/ppi.h"

#include "cpu/i386.h"
#include "board/keyboard.h"
#include "board/pit.h"
#include "board/system.h"

void ppi_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* a = cpu.alloc_handler();
    a->owner = this;
    a->set_read8_all<ppi_t, &ppi_t::read_a>()->set_write8_nop()->set_write16_nop()->set_write32_nop();
    cpu.map_io(0x60, 1, a);
    i386::i386_handler_t* b = cpu.alloc_handler();
    b->owner = this;
    b->set_read8_all<ppi_t, &ppi_t::read_b>()->set_write8_all<ppi_t, &ppi_t::write_b>();
    cpu.map_io(0x61, 1, b);
}

// A read tells the controller the guest has seen the byte; the byte stays.
uint8_t ppi_t::read_a(uint32_t)
{
    system.keyboard->reschedule(false);
    return port_a;
}

uint8_t ppi_t::read_b(uint32_t) { return port_b; }

void ppi_t::write_b(uint32_t, uint8_t value)
{
    const uint8_t changed = port_b ^ value;
    port_b = value;
    // Only a rise of bit 7 counts: 00h to 80h reschedules the keyboard, while 80h again or back to
    // 00h does not.
    if (changed & value & 0x80)
        system.keyboard->reschedule(true);
    if ((changed & 1) && system.pit)
        system.pit->set_gate_2(value & 1);
    if (speaker_control)
        speaker_control(value & 3);
}
