/*
 * Supplies the CPU's own memory and port handler records, and the functions they call. A miss
 * function walks the page tables and repeats the access, or raises a page fault. A crossing
 * function splits a wide access into smaller ones that go back through memory_read and
 * memory_write, so each part can miss or fault by itself, and the RAM functions end the path at
 * the host block. install_fixed_records has to run before alloc_handler, which finds free records
 * by their empty owner.
 */
#include "cpu/i386.h"

#include <algorithm>

namespace i386 {

void i386_t::install_fixed_records()
{
    // Free records get the pointer too, so one handed out later by alloc_handler already has it.
    for (i386_handler_t& record : handlers)
        record.cpu = this;
    // A set owner is what keeps alloc_handler off these slots.
    for (unsigned i = 0; i < first_free_record; i++)
        handlers[i].owner = this;

    // No 8-bit access crosses a page, so those slots report unmapped memory.
    handlers[record_page_cross]
        .set_read8<i386_t, &i386_t::unmapped_read_mmio>()
        ->set_write8<i386_t, &i386_t::unmapped_write_mmio>()
        ->set_read16<i386_t, &i386_t::page_cross_read16>()
        ->set_write16<i386_t, &i386_t::page_cross_write16>()
        ->set_read32<i386_t, &i386_t::page_cross_read32>()
        ->set_write32<i386_t, &i386_t::page_cross_write32>();
    // Despite their names these six serve TLB misses; an address with no device behind it goes to
    // the unmapped_*_mmio pair instead.
    handlers[record_tlb_miss]
        .set_read8<i386_t, &i386_t::unmapped_read8>()
        ->set_read16<i386_t, &i386_t::unmapped_read16>()
        ->set_read32<i386_t, &i386_t::unmapped_read32>()
        ->set_write8<i386_t, &i386_t::unmapped_write8>()
        ->set_write16<i386_t, &i386_t::unmapped_write16>()
        ->set_write32<i386_t, &i386_t::unmapped_write32>();
    handlers[record_unmapped_port]
        .set_read8_all<i386_t, &i386_t::unmapped_in>()
        ->set_write8_all<i386_t, &i386_t::unmapped_out>();
    handlers[record_unmapped_mmio]
        .set_read8_all<i386_t, &i386_t::unmapped_read_mmio>()
        ->set_write8_all<i386_t, &i386_t::unmapped_write_mmio>();
    handlers[record_ram]
        .set_read8<i386_t, &i386_t::ram_read8>()
        ->set_read16<i386_t, &i386_t::ram_read16>()
        ->set_read32<i386_t, &i386_t::ram_read32>()
        ->set_write8<i386_t, &i386_t::ram_write8>()
        ->set_write16<i386_t, &i386_t::ram_write16>()
        ->set_write32<i386_t, &i386_t::ram_write32>();
    // Record 5, the open bus, keeps the fresh record's all-ones reads.
}

// The search does not claim the record: it counts as free until its owner is set, so a second call
// before that returns the same one. The limit of 256 keeps every index within the single byte
// map_io stores.
i386_handler_t* i386_t::alloc_handler()
{
    for (unsigned i = first_free_record; i < 256; i++)
        if (!handlers[i].owner)
            return &handlers[i];
    fatal("Out of handlers!");
}

// Points a range of ports at a record, which must be an element of handlers because only its index
// is stored. The range is cut at port FFFFh and does not wrap: 20h ports from FFF0h map just 10h.
// A count of 0 changes nothing.
void i386_t::map_io(uint32_t first_port, uint32_t count, i386_handler_t* record)
{
    const uint32_t first = first_port & 0xFFFF;
    const uint32_t ports = std::min<uint32_t>(count, 0x10000 - first);
    std::memset(port_map + first, int(record - handlers), ports);
}

uint8_t i386_t::unmapped_read_mmio(uint32_t address)
{
    fatal("Unmapped MMIO read from %Xh", address);
}

void i386_t::unmapped_write_mmio(uint32_t address, uint8_t)
{
    fatal("Unmapped MMIO write to %Xh", address);
}

uint8_t i386_t::unmapped_in(uint32_t port)
{
    diagnose("Unmapped in from %Xh\n", port);
    // A guest probing for absent hardware reads all ones and runs on, while an unmapped memory
    // access ends in fatal.
    return 0xFF;
}

void i386_t::unmapped_out(uint32_t port, uint8_t)
{
    diagnose("Unmapped out to %Xh\n", port);
}

// TLB miss: walk, then access through the filled entry (or the crossing
// record), which is how the first access to a device page reaches it.
template <unsigned bits>
uint32_t i386_t::tlb_miss_read(uint32_t address)
{
    if (!page_walk(address)) {
        // Bit 2 of the error code marks an access from user mode, here CPL 3; tlb_miss_write adds
        // bit 1 for a write.
        raise_page_fault(address, cpl == 3 ? 4 : 0);
        return 0;
    }
    // This relies on the successful walk having filled the entry; otherwise the repeated access
    // would miss again and recurse.
    return memory_read<0, bits>(address);
}

template <unsigned bits>
void i386_t::tlb_miss_write(uint32_t address, uint32_t value)
{
    if (!page_walk(address)) {
        raise_page_fault(address, cpl == 3 ? 6 : 2);
        return;
    }
    memory_write<0, bits>(address, value);
}

uint8_t i386_t::unmapped_read8(uint32_t address) { return uint8_t(tlb_miss_read<8>(address)); }
uint16_t i386_t::unmapped_read16(uint32_t address) { return uint16_t(tlb_miss_read<16>(address)); }
uint32_t i386_t::unmapped_read32(uint32_t address) { return tlb_miss_read<32>(address); }
void i386_t::unmapped_write8(uint32_t address, uint8_t value) { tlb_miss_write<8>(address, value); }
void i386_t::unmapped_write16(uint32_t address, uint16_t value) { tlb_miss_write<16>(address, value); }
void i386_t::unmapped_write32(uint32_t address, uint32_t value) { tlb_miss_write<32>(address, value); }

// Page crossing: each part through its own page's entry, none straddling a
// page itself. A faulting part does not stop the others; the last fault
// stays pending and a faulting read part contributes 0.
uint16_t i386_t::page_cross_read16(uint32_t address)
{
    // The lower address holds the low byte: 34h at 1FFFh and 12h at 2000h give 1234h.
    const uint32_t low = memory_read<0, 8>(address);
    const uint32_t high = memory_read<0, 8>(address + 1);
    return uint16_t(low | high << 8);
}

void i386_t::page_cross_write16(uint32_t address, uint16_t value)
{
    memory_write<0, 8>(address, value & 0xFF);
    memory_write<0, 8>(address + 1, value >> 8);
}

uint32_t i386_t::page_cross_read32(uint32_t address)
{
    // An odd address is split byte, word, byte, which puts the word at an even address. From FFDh
    // the word covers FFEh-FFFh, and from FFFh it covers 1000h-1001h. The only even address that
    // crosses is FFEh, where two words meet the boundary exactly.
    if (address & 1) {
        const uint32_t b0 = memory_read<0, 8>(address);
        const uint32_t w1 = memory_read<0, 16>(address + 1);
        const uint32_t b3 = memory_read<0, 8>(address + 3);
        return b0 | w1 << 8 | b3 << 24;
    }
    const uint32_t w0 = memory_read<0, 16>(address);
    const uint32_t w2 = memory_read<0, 16>(address + 2);
    return w0 | w2 << 16;
}

void i386_t::page_cross_write32(uint32_t address, uint32_t value)
{
    if (address & 1) {
        memory_write<0, 8>(address, value & 0xFF);
        // The mask drops the top byte, which the next line writes: 44332211h goes out as 11h,
        // 3322h and 44h.
        memory_write<0, 16>(address + 1, (value >> 8) & 0xFFFF);
        memory_write<0, 8>(address + 3, value >> 24);
    } else {
        memory_write<0, 16>(address, value & 0xFFFF);
        memory_write<0, 16>(address + 2, value >> 16);
    }
}

// Only the first byte is checked against the RAM size; the host block's
// slack covers the rest of a wide access at the very end.
template <unsigned bits>
uint32_t i386_t::ram_read(uint32_t address)
{
    // A read from beyond RAM gives all ones in the access width, FFh for a byte. A 32-bit read at
    // ram_size - 1 passes the check and touches three bytes of the slack.
    if (address >= ram_size)
        return guest_word_t<bits>(~0u);
    return load_host<bits>(ram + address);
}

template <unsigned bits>
void i386_t::ram_write(uint32_t address, uint32_t value)
{
    // Writes that start beyond RAM are dropped without a report.
    if (address < ram_size)
        store_host<bits>(ram + address, value);
}

uint8_t i386_t::ram_read8(uint32_t address) { return uint8_t(ram_read<8>(address)); }
uint16_t i386_t::ram_read16(uint32_t address) { return uint16_t(ram_read<16>(address)); }
uint32_t i386_t::ram_read32(uint32_t address) { return ram_read<32>(address); }
void i386_t::ram_write8(uint32_t address, uint8_t value) { ram_write<8>(address, value); }
void i386_t::ram_write16(uint32_t address, uint16_t value) { ram_write<16>(address, value); }
void i386_t::ram_write32(uint32_t address, uint32_t value) { ram_write<32>(address, value); }

} // namespace i386
