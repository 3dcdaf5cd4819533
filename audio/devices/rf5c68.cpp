/*
 * Claims the port window with one handler for all 16 ports and logs each access by port number;
 * values written are dropped and nothing here reaches the generator.
 */
#include "audio/devices/rf5c68.h"

#include "cpu/i386.h"
#include "board/system.h"

rf5c68_t::rf5c68_t(system_t& machine) : system(machine), generator(*machine.audio) {}

void rf5c68_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* ports = cpu.alloc_handler();
    ports->owner = this;
    ports->set_read8_all<rf5c68_t, &rf5c68_t::read_unimp>()->set_write8_all<rf5c68_t, &rf5c68_t::write_unimp>();
    cpu.map_io(first_port, port_count, ports);
}

uint8_t rf5c68_t::read_unimp(uint32_t port)
{
    system.printf("RF5C68: Unimplemented port %Xh read\n", port);
    // Reads answer all ones, whatever was written before.
    return 0xFF;
}

void rf5c68_t::write_unimp(uint32_t port, uint8_t)
{
    system.printf("RF5C68: Unimplemented port %Xh write\n", port);
}
