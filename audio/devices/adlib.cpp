/*
 * Connects the card's two ports to the FM generator. The address port only sets the latch; a data
 * write joins the latch and the value into one event, so a guest must write the address first.
 */
#include "audio/devices/adlib.h"

#include "cpu/i386.h"

adlib_generator_t::adlib_generator_t(audio_system_t& owner) : fm_generator_base_t(owner, chip_clock, "AdLib")
{
    // The mixer keeps this pointer, so the destructor has to take it out again before the object
    // is gone.
    owner.add_generator(this);
}

adlib_generator_t::~adlib_generator_t() { mixer->remove_generator(this); }

void adlib_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* status = cpu.alloc_handler();
    status->owner = this;
    status->set_read8_all<adlib_t, &adlib_t::read_fm_status>()->set_write8_all<adlib_t, &adlib_t::write_fm_addr>();
    cpu.map_io(address_port, 1, status);
    i386::i386_handler_t* data = cpu.alloc_handler();
    data->owner = this;
    data->set_write8_all<adlib_t, &adlib_t::write_fm_data>();
    cpu.map_io(data_port, 1, data);
}

uint8_t adlib_t::read_fm_status(uint32_t)
{
    // 21h to register 04h starts timer 1 unmasked: report it expired.
    return address == 0x04 && last_data == 0x21 ? 0xC6 : 0x06;
}

void adlib_t::write_fm_addr(uint32_t, uint8_t value) { address = value; }

void adlib_t::write_fm_data(uint32_t, uint8_t value)
{
    last_data = value;
    // Register in bits 8-15, value in bits 0-7: 21h to register 04h is queued as 0421h.
    generator.queue_event(uint64_t{address} << 8 | value);
}
