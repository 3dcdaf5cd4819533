/*
 * Runs PC BIOS services natively for the guest. Arguments come from the guest's registers, and
 * results go back into registers or guest memory. The timer count in the BIOS data area links two
 * of the services: tick() advances it and int1a() reads it. int15() decides success in one flag
 * that it passes to set_frame_flag at the end, while int25() sets carry directly in the CPU's
 * flags when a drive is absent.
 */
#include "board/bios.h"

#include "cpu/i386.h"
#include "dos/dos.h"
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "host_port/os_interface.h"
#include "lib/register_parts.h"
#include "board/pic.h"
#include "board/system.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint16_t carry = 0x0001;

} // namespace

// No midnight rollover and no INT 1Ch: games count the ticks themselves.
void bios_t::tick()
{
    // The two words form one 32-bit count, so a full low word carries into the high one:
    // 0001h:FFFFh becomes 0002h:0000h.
    const uint32_t ticks = (uint32_t(bda_read16(0x6E)) << 16 | bda_read16(0x6C)) + 1;
    bda_write16(0x6C, uint16_t(ticks));
    bda_write16(0x6E, uint16_t(ticks >> 16));
    system.pic->end_of_interrupt(0);
}

void bios_t::int11() { zul::set_low_word(system.cpu->regs[i386::EAX], bda_read16(0x10)); }

void bios_t::int15()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t* regs = cpu.regs;
    const uint8_t function = uint8_t(regs[i386::EAX] >> 8);
    // Starts true, so a function has to clear it to report success; AH=BFh, for one, just breaks
    // out and returns with carry set.
    bool failed = true;
    switch (function) {
    case 0x84: {
        input_state_t stick;
        system.host->joystick_read(&stick);
        const uint16_t select = uint16_t(regs[i386::EDX]);
        if (select == 0) {
            // Buttons land inverted in bits 4-7 and the low bits are zero: buttons = 1 gives E0h.
            zul::set_low_byte(regs[i386::EAX], uint8_t(~stick.buttons << 4));
            failed = false;
        } else if (select == 1) {
            static constexpr unsigned order[4] = {i386::EAX, i386::EBX, i386::ECX, i386::EDX};
            // Maps -1..1 to 0..255 with rounding: -1 gives 0, 0 gives 128 and 1 gives 255.
            for (unsigned axis = 0; axis < 4; ++axis)
                zul::set_low_word(regs[order[axis]], uint16_t(std::floor((stick.axes[axis] + 1.0) * 127.5 + 0.5)));
            failed = false;
        } else {
            zul::set_high_byte(regs[i386::EAX], 0x80);
        }
        break;
    }
    case 0x86:
        zul::set_high_byte(regs[i386::EAX], 0x80);
        break;
    case 0x87: {
        const uint32_t table = cpu.seg[i386::ES].selector * 16u + uint16_t(regs[i386::ESI]);
        const uint32_t source = cpu.memory_read<0, 32>(table + 0x12) & 0xFFFFFF;
        const uint32_t destination = cpu.memory_read<0, 32>(table + 0x1A) & 0xFFFFFF;
        // CX counts words, so FFFFh needs 131070 bytes. The whole source is read before anything
        // is written, so overlapping ranges copy correctly.
        std::vector<uint8_t> buffer(uint16_t(regs[i386::ECX]) * 2u);
        // A source past the RAM stops the read at its first byte with a
        // fatal error pending; the write would only repeat it.
        const bool clean = cpu.pending_vector == 0;
        cpu.memory_read_block(buffer.data(), source, uint32_t(buffer.size()), false);
        if (clean && cpu.pending_vector)
            break;
        cpu.memory_write_block(destination, buffer.data(), uint32_t(buffer.size()), false);
        zul::set_high_byte(regs[i386::EAX], 0);
        failed = false;
        break;
    }
    case 0x88: {
        // Below 1 MiB there is none; above it, none once expanded memory
        // has handed out the same RAM.
        const uint32_t kib = cpu.ram_size >> 10;
        // A machine without DOS keeps the memory for the BIOS. With 4 MiB the answer is 4096 -
        // 1024 = 3072 KiB.
        const bool ours = kib > 1024 && (!system.dos || system.dos->bios_claims_extended_memory());
        zul::set_low_word(regs[i386::EAX], ours ? uint16_t(kib - 1024) : 0);
        failed = false;
        break;
    }
    case 0xBF:
        break;
    case 0xC0:
        cpu.seg[i386::ES].load_real(0xF000);
        zul::set_low_word(regs[i386::EBX], 0xF000);
        failed = false;
        break;
    default:
        system.fatal_error("Unimplemented INT 15h, AH=%02Xh", function);
    }
    set_frame_flag(carry, failed);
}

void bios_t::int1a()
{
    i386::i386_t& cpu = *system.cpu;
    cpu.flags_sys |= 0x200;
    const uint8_t function = uint8_t(cpu.regs[i386::EAX] >> 8);
    switch (function) {
    case 0x00:
        zul::set_low_word(cpu.regs[i386::ECX], bda_read16(0x6E));
        zul::set_low_word(cpu.regs[i386::EDX], bda_read16(0x6C));
        zul::set_low_byte(cpu.regs[i386::EAX], bda_read8(0x70));
        break;
    // Registers return untouched, so AH still holds B1h rather than zero.
    case 0xB1:
        break;
    default:
        system.fatal_error("Unimplemented INT 1Ah, AH=%02Xh", function);
    }
}

// Every sector of a present drive reads as zeros.
void bios_t::int25()
{
    i386::i386_t& cpu = *system.cpu;
    // The mask keeps the shift below within 32 bits.
    const uint8_t drive = uint8_t(cpu.regs[i386::EAX]) & 31;
    if (!(system.config->filesystems->drive_mask() & (1u << drive))) {
        zul::set_low_word(cpu.regs[i386::EAX], 0x8002);
        cpu.flags_arith |= carry;
        return;
    }
    const uint32_t segment = cpu.seg[i386::DS].selector * 16u;
    uint16_t offset = uint16_t(cpu.regs[i386::EBX]);
    for (uint16_t sector = 0; sector < uint16_t(cpu.regs[i386::ECX]); ++sector) {
        cpu.memory_fill(segment + offset, 0, 512, false);
        // The offset wraps inside the segment: the sector after FE00h goes to 0000h.
        offset = uint16_t(offset + 0x200);
    }
}
