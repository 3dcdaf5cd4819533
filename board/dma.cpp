/*
 * Emulates the registers of a PC's two DMA controllers as the guest programs them. install_io()
 * ties the ports to handlers that decode the channel from the port or the value and update its
 * entry in channels; guest_address() turns such an entry into a memory address. The 16-bit
 * registers pass through 8-bit ports in two halves, and one flip_flop shared by all channels tells
 * which half is next. The block_end and channel_1_unmasked callbacks are optional links to the
 * device that uses the data.
 */
#include "board/dma.h"

#include "cpu/i386.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <initializer_list>

namespace {

i386::i386_handler_t* new_record(i386::i386_t& cpu, dma_t* owner)
{
    i386::i386_handler_t* record = cpu.alloc_handler();
    record->owner = owner;
    return record;
}

void map_each(i386::i386_t& cpu, std::initializer_list<uint32_t> ports, i386::i386_handler_t* record)
{
    for (uint32_t port : ports)
        cpu.map_io(port, 1, record);
}

// Page register port of each channel 0-7.
constexpr uint8_t page_ports[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

} // namespace

dma_t::dma_t(system_t& machine) : component_t(machine), log(machine.logger("dma")) {}

void dma_t::install_io(i386::i386_t& cpu)
{
    if (system.definition().osenv == osenv_t::fmtowns)
        return;
    i386::i386_handler_t* unimplemented = new_record(cpu, this);
    unimplemented->set_read8_all<dma_t, &dma_t::read_unimp>()->set_write8_all<dma_t, &dma_t::write_unimp>();
    // The whole ranges come first, and the records below then take over the single ports they
    // implement.
    cpu.map_io(0x00, 0x10, unimplemented);
    cpu.map_io(0xC0, 0x20, unimplemented);

    i386::i386_handler_t* address = new_record(cpu, this);
    address->set_read8_all<dma_t, &dma_t::read_address>()->set_write8_all<dma_t, &dma_t::write_address>();
    // Channels 0-3 have their ports 2 apart, channels 4-7 have them 4 apart.
    map_each(cpu, {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC}, address);
    i386::i386_handler_t* count = new_record(cpu, this);
    count->set_read8_all<dma_t, &dma_t::read_count>()->set_write8_all<dma_t, &dma_t::write_count>();
    map_each(cpu, {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE}, count);

    // Write-only registers read FFh, as the default record does.
    i386::i386_handler_t* mask = new_record(cpu, this);
    mask->set_read8_all<dma_t, &dma_t::read_unimp>()->set_write8_all<dma_t, &dma_t::write_mask>();
    map_each(cpu, {0x0A, 0xD4}, mask);
    i386::i386_handler_t* mode = new_record(cpu, this);
    mode->set_read8_all<dma_t, &dma_t::read_unimp>()->set_write8_all<dma_t, &dma_t::write_mode>();
    map_each(cpu, {0x0B, 0xD6}, mode);
    i386::i386_handler_t* clear = new_record(cpu, this);
    clear->set_read8_all<dma_t, &dma_t::read_unimp>()->set_write8_all<dma_t, &dma_t::write_clear_ff>();
    map_each(cpu, {0x0C, 0xD8}, clear);
    i386::i386_handler_t* page = new_record(cpu, this);
    page->set_read8_all<dma_t, &dma_t::read_unimp>()->set_write8_all<dma_t, &dma_t::write_page>();
    for (uint8_t port : page_ports)
        cpu.map_io(port, 1, page);
}

uint32_t dma_t::guest_address(uint8_t number) const
{
    const channel_t& channel = channels[number & 7];
    if (number < 4)
        return uint32_t(channel.page) << 16 | channel.address;
    // Channels 4-7 count in 16-bit words, so the address doubles and its top bit takes the place
    // of page bit 0: page 03h with address 9000h gives 20000h + 12000h = 32000h.
    return (uint32_t(channel.page & 0x0E) << 16) + uint32_t(channel.address) * 2;
}

uint8_t dma_t::read_unimp(uint32_t) { return 0xFF; }
void dma_t::write_unimp(uint32_t, uint8_t) {}

namespace {

// Address and count ports of a channel give the same number: 04h and 05h give 2, C4h and C6h give
// 5.
uint8_t channel_of_port(uint32_t port) { return port < 0xC0 ? (port >> 1) & 3 : ((port >> 2) & 3) + 4; }
// Mask and mode registers name the channel in the value.
uint8_t channel_of_value(uint32_t port, uint8_t value) { return (value & 3) + (port >= 0xC0 ? 4 : 0); }

} // namespace

// Hands out the low byte first, then the high one. Reads and writes move the same flip_flop, so a
// guest has to finish a pair before it starts another.
uint8_t dma_t::byte_of(uint16_t value)
{
    const uint8_t result = flip_flop ? uint8_t(value >> 8) : uint8_t(value);
    flip_flop ^= 1;
    return result;
}

// The base register always equals the current one right after a guest write.
void dma_t::write_byte(uint16_t& current, uint16_t& base, uint8_t value)
{
    // Replaces one half and keeps the other: from a cleared flip_flop, 34h and then 12h make
    // 1234h.
    current = flip_flop ? uint16_t((current & 0x00FF) | value << 8) : uint16_t((current & 0xFF00) | value);
    base = current;
    flip_flop ^= 1;
}

uint8_t dma_t::read_address(uint32_t port) { return byte_of(channels[channel_of_port(port)].address); }

void dma_t::write_address(uint32_t port, uint8_t value)
{
    channel_t& channel = channels[channel_of_port(port)];
    write_byte(channel.address, channel.base_address, value);
}

void dma_t::write_count(uint32_t port, uint8_t value)
{
    channel_t& channel = channels[channel_of_port(port)];
    write_byte(channel.count, channel.base_count, value);
}

// The units left are those of the block the Sound Blaster is consuming, by
// its DMA timer, plus those not yet handed out.
uint8_t dma_t::read_count(uint32_t port)
{
    if (!block_end)
        return 0;
    const channel_t& channel = channels[channel_of_port(port)];
    const uint64_t expiry = block_end();
    const uint64_t now = system.host->now();
    // ticks_per_unit must not be 0 while a block is running. An expiry that has passed, or that is
    // never, counts as no units.
    const uint64_t in_block = expiry != timers_t::never && expiry > now ? (expiry - now) / channel.ticks_per_unit : 0;
    // A count still equal to its base adds nothing. With 100 units left in the block, a count of
    // 512 and a different base, the guest reads 612.
    const uint64_t not_handed_out = channel.count == channel.base_count ? 0 : channel.count;
    return byte_of(uint16_t(in_block + not_handed_out));
}

void dma_t::write_mask(uint32_t port, uint8_t value)
{
    const uint8_t number = channel_of_value(port, value);
    channel_t& channel = channels[number];
    // Taken before the new value is stored, as only a change from masked to unmasked makes the
    // call below: 05h on port 0Ah masks channel 1, 01h then unmasks it and calls, and a second 01h
    // does not.
    const uint8_t was_masked = channel.masked;
    channel.masked = (value >> 2) & 1;
    if (number == 1 && was_masked && !channel.masked && channel_1_unmasked)
        channel_1_unmasked(system.host->now());
}

void dma_t::write_mode(uint32_t port, uint8_t value) { channels[channel_of_value(port, value)].mode = value; }

// Any value written makes the low byte next, for both controllers.
void dma_t::write_clear_ff(uint32_t, uint8_t) { flip_flop = 0; }

void dma_t::write_page(uint32_t port, uint8_t value)
{
    for (uint8_t number = 0; number < 8; ++number)
        if (page_ports[number] == port)
            channels[number].page = value & 0x0F;
}
