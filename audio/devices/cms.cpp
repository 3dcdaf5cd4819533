#include "audio/devices/cms.h"

#include "cpu/i386.h"
#include "board/system.h"

cms_t::cms_t(system_t& machine)
    : system(machine),
      log(machine.logger("cms")),
      chips{saa1099_generator_t(*machine.audio), saa1099_generator_t(*machine.audio)}
{
}

void cms_t::install_io(i386::i386_t& cpu)
{
    auto record = [&](uint32_t first, uint32_t count) {
        i386::i386_handler_t* handler = cpu.alloc_handler();
        handler->owner = this;
        cpu.map_io(first, count, handler);
        return handler;
    };
    // Later mappings replace earlier ones. Reads of the unclaimed ports keep
    // the record's all-ones answer.
    i386::i386_handler_t* unimp = record(base_port, 16);
    unimp->set_write8_all<cms_t, &cms_t::write_unimp>();
    i386::i386_handler_t* data = record(base_port, 1);
    data->set_write8_all<cms_t, &cms_t::write_data>();
    cpu.map_io(base_port + 2, 1, data);
    i386::i386_handler_t* address = record(base_port + 1, 1);
    address->set_write8_all<cms_t, &cms_t::write_addr>();
    cpu.map_io(base_port + 3, 1, address);
    i386::i386_handler_t* detect = record(base_port + 0x0A, 1);
    detect->set_read8_all<cms_t, &cms_t::read_detect>();
}

void cms_t::write_unimp(uint32_t port, uint8_t value) { latch[port & 0x0F] = value; }

// Bit 1 of the port picks the chip; the register is the one latched at the
// chip's address port, the data port's neighbour.
void cms_t::write_data(uint32_t port, uint8_t value)
{
    chips[(port >> 1) & 1].queue_event(saa1099_generator_t::event_word(latch[(port & 0x0F) ^ 1], value));
}

void cms_t::write_addr(uint32_t port, uint8_t value) { latch[port & 0x0F] = value; }

uint8_t cms_t::read_detect(uint32_t) { return latch[7]; }
