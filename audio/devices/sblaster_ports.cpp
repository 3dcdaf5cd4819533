#include "audio/devices/sblaster.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <initializer_list>

sblaster_t::sblaster_t(system_t& machine) : system(machine), log(machine.logger("sb")), generator(*machine.audio)
{
    mixer[0x22] = 0xCC;
}

// Later bindings of a port replace earlier ones. Every handler ignores the
// port it is given, so a wide access is that many accesses of one register.
void sblaster_t::install_io(i386::i386_t& cpu)
{
    const auto record = [&cpu, this] {
        i386::i386_handler_t* made = cpu.alloc_handler();
        made->owner = this;
        return made;
    };
    const auto map = [&cpu](std::initializer_list<uint32_t> ports, i386::i386_handler_t* handler) {
        for (uint32_t port : ports)
            cpu.map_io(port, 1, handler);
    };
    using t = sblaster_t;

    i386::i386_handler_t* unused = record();
    unused->set_read8_all<t, &t::read_unimp>()->set_write8_all<t, &t::write_unimp>();
    cpu.map_io(0x220, 0x14, unused);

    // The second register bank is only reachable through 38Ah/38Bh: 222h and
    // 223h are bank 0 again.
    i386::i386_handler_t* fm_status = record();
    fm_status->set_read8_all<t, &t::read_fm_status>()->set_write8_all<t, &t::write_fm_addr>();
    map({0x220, 0x228, 0x388, 0x222}, fm_status);
    i386::i386_handler_t* fm_data = record();
    fm_data->set_write8_all<t, &t::write_fm_data>();
    map({0x221, 0x229, 0x389, 0x223}, fm_data);
    i386::i386_handler_t* fm2_address = record();
    fm2_address->set_write8_all<t, &t::write_fm2_addr>();
    map({0x38A}, fm2_address);
    i386::i386_handler_t* fm2_data = record();
    fm2_data->set_write8_all<t, &t::write_fm2_data>();
    map({0x38B}, fm2_data);

    i386::i386_handler_t* mixer_address_port = record();
    mixer_address_port->set_write8_all<t, &t::write_mixer_addr>();
    map({0x224}, mixer_address_port);
    i386::i386_handler_t* mixer_data = record();
    mixer_data->set_read8_all<t, &t::read_mixer_data>()->set_write8_all<t, &t::write_mixer_data>();
    map({0x225}, mixer_data);

    i386::i386_handler_t* reset = record();
    reset->set_read8_all<t, &t::read_dsp_reset>()->set_write8_all<t, &t::write_dsp_reset>();
    map({0x226}, reset);
    i386::i386_handler_t* data = record();
    data->set_read8_all<t, &t::read_dsp_data>();
    map({0x22A}, data);
    i386::i386_handler_t* command = record();
    command->set_read8_all<t, &t::read_dsp_write_status>()->set_write8_all<t, &t::write_dsp_command>();
    map({0x22C}, command);
    i386::i386_handler_t* read_status = record();
    read_status->set_read8_all<t, &t::read_dsp_read_status>();
    map({0x22E}, read_status);
    i386::i386_handler_t* ack16 = record();
    ack16->set_read8_all<t, &t::read_dsp_16bit_ack>();
    map({0x22F}, ack16);

    i386::i386_handler_t* probe = record();
    probe->set_read8_const<0xFF>();
    map({0x2A2}, probe);

    dma_timer = system.timers.add_timer("dma", [this](timers_t::id_t, uint64_t now) { service_dma(now, true); });
}

uint8_t sblaster_t::read_unimp(uint32_t) { return 0xFF; }
void sblaster_t::write_unimp(uint32_t, uint8_t) {}

// The chip's timers never run: a guest that starts timer 1 (21h to register
// 04h) to detect the card sees its overflow and IRQ bits made up here.
uint8_t sblaster_t::read_fm_status(uint32_t) { return fm_address == 0x04 && fm_last_data == 0x21 ? 0xC6 : 0x06; }

void sblaster_t::write_fm_addr(uint32_t, uint8_t value) { fm_address = value; }
void sblaster_t::write_fm2_addr(uint32_t, uint8_t value) { fm2_address = value; }

void sblaster_t::write_fm_data(uint32_t, uint8_t value)
{
    fm_last_data = value;
    generator.queue_event(uint64_t{fm_address} << 8 | value);
}

void sblaster_t::write_fm2_data(uint32_t, uint8_t value)
{
    fm_last_data = value;
    generator.queue_event((uint64_t{fm2_address} << 8 | value) + sblaster_generator_t::bank1);
}

void sblaster_t::write_mixer_addr(uint32_t, uint8_t value) { mixer_address = value; }

// Volumes are stored and read back only; 80h-82h describe the card.
uint8_t sblaster_t::read_mixer_data(uint32_t)
{
    switch (mixer_address) {
    case 0x80:
        return 0x04;  // IRQ 7
    case 0x81:
        return 0x22;  // DMA 1 and 5
    case 0x82:
        return irq_status;
    default:
        return mixer[mixer_address];
    }
}

void sblaster_t::write_mixer_data(uint32_t, uint8_t value) { mixer[mixer_address] = value; }
