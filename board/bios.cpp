/*
 * Lays out the ROM image, the interrupt vectors and the data area that a guest sees from a PC
 * BIOS. The constructor does it all once and needs the machine's CPU to exist by then. It fills
 * the ROM through a host pointer, but writes vectors and data area as guest memory. The remaining
 * helpers give the native services access to that data area and to the FLAGS their caller gets
 * back.
 */
#include "board/bios.h"

#include "cpu/i386.h"
#include "game/system_config.h"
#include "board/system.h"

#include <ctime>

namespace {

constexpr uint32_t bda = 0x400;
constexpr uint32_t rom_base = 0xF0000;
constexpr uint8_t iret = 0xCF;
constexpr uint8_t retf = 0xCB;

} // namespace

bios_t::bios_t(system_t& machine)
    : system(machine), log(machine.logger("bios")), keyboard_log(machine.logger("keyboard"))
{
    i386::i386_t& cpu = *system.cpu;
    rom = cpu.allocate_linear_memory(rom_base, 0x10000);
    for (unsigned vector = 0; vector <= 0x80; ++vector) {
        write_stub(vector * 0x10, uint8_t(vector));
        set_vector(uint8_t(vector), 0xF000, uint16_t(vector * 0x10));
    }
    // These vectors share the stub of vector 80h at 0800h. This loop has to come before the lines
    // that clear B0h-BFh and give 8Eh and AFh their own stubs, or it would undo them.
    for (unsigned vector = 0x81; vector <= 0xFF; ++vector)
        set_vector(uint8_t(vector), 0xF000, 0x0800);
    for (unsigned vector = 0xB0; vector <= 0xBF; ++vector)
        set_vector(uint8_t(vector), 0, 0);
    write_stub(0x08E0, 0x8E);
    set_vector(0x8E, 0xF000, 0x08E0);
    write_stub(0x0AF0, 0xAF);
    set_vector(0xAF, 0xF000, 0x0AF0);

    cpu.memory_fill(bda, 0, 0x100, false);
    bda_write16(0x10, 0x1029);
    bda_write16(0x13, 0x0280);
    // Equal head and tail mean an empty key buffer.
    bda_write16(0x1A, 0x001E);
    bda_write16(0x1C, 0x001E);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const uint32_t ticks = ticks_of_day(local.tm_hour, local.tm_min, local.tm_sec);
    bda_write16(0x6C, uint16_t(ticks));
    bda_write16(0x6E, uint16_t(ticks >> 16));
    bda_write16(0x80, 0x001E);
    bda_write16(0x82, 0x003E);
    bda_write8(0x96, 0x10);

    static constexpr uint8_t configuration[] = {0x08, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    for (unsigned i = 0; i < sizeof configuration; ++i)
        rom[0xF000 + i] = configuration[i];
    rom[0xC000] = system.config->tandy ? 0x21 : 0x00;
    rom[0xFFFE] = 0xFF;

    i386::i386_handler_t* record = cpu.alloc_handler();
    record->owner = this;
    record->set_read8_all<bios_t, &bios_t::rom_read>()->set_write8_all<bios_t, &bios_t::rom_nop>();
    // The first 4 KB stay plain memory, as the stubs, the last at 0AF0h, lie there.
    cpu.map_mmio(rom_base + 0x1000, 0xF000, record, 1);
}

uint32_t bios_t::ticks_of_day(int hours, int minutes, int seconds)
{
    // Noon gives 43200 * 18206 / 1000 = 786499. Even at 23:59:59 the product is about 1.57
    // billion, which fits an int.
    return uint32_t((hours * 3600 + minutes * 60 + seconds) * 18206 / 1000);
}

void bios_t::write_stub(uint32_t offset, uint8_t vector)
{
    uint8_t* stub = rom + offset;
    stub[0] = 0x0F;
    stub[1] = 0x0B;
    stub[2] = vector;
    stub[3] = 0x00;
    // RETF pops only IP and CS, so INT 25h and 26h leave FLAGS on the caller's stack.
    stub[4] = vector == 0x25 || vector == 0x26 ? retf : iret;
}

void bios_t::set_vector(uint8_t vector, uint16_t segment, uint16_t offset)
{
    i386::i386_t& cpu = *system.cpu;
    cpu.memory_write<0, 16>(vector * 4u, offset);
    cpu.memory_write<0, 16>(vector * 4u + 2, segment);
}

uint16_t bios_t::bda_read16(uint32_t offset) { return uint16_t(system.cpu->memory_read<0, 16>(bda + offset)); }
void bios_t::bda_write16(uint32_t offset, uint16_t value) { system.cpu->memory_write<0, 16>(bda + offset, value); }
uint8_t bios_t::bda_read8(uint32_t offset) { return uint8_t(system.cpu->memory_read<0, 8>(bda + offset)); }
void bios_t::bda_write8(uint32_t offset, uint8_t value) { system.cpu->memory_write<0, 8>(bda + offset, value); }

// The composed wide reads step the address, and each byte wraps within the
// image.
uint8_t bios_t::rom_read(uint32_t address) { return rom[address & 0xFFFF]; }
void bios_t::rom_nop(uint32_t, uint8_t) {}

uint32_t bios_t::frame_flags_address()
{
    const i386::i386_t& cpu = *system.cpu;
    // IP and CS lie below FLAGS, hence + 4. The offset wraps at 16 bits: SP = FFFCh finds FLAGS at
    // SS:0000.
    return cpu.seg[i386::SS].selector * 16u + ((cpu.regs[i386::ESP] + 4) & 0xFFFF);
}

// Changes the pushed copy, since IRET replaces the live flags with it.
void bios_t::set_frame_flag(uint16_t mask, bool set)
{
    i386::i386_t& cpu = *system.cpu;
    const uint32_t address = frame_flags_address();
    const uint16_t flags = uint16_t(cpu.memory_read<0, 16>(address));
    cpu.memory_write<0, 16>(address, set ? flags | mask : flags & ~mask);
}
