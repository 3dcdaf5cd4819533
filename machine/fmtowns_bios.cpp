// The FM Towns BIOS: the stub block in DOS memory, the redirected vectors and
// the dispatch of the hook operands that the stubs carry.

#include "machine/fmtowns.h"

#include "cpu/i386.h"
#include "lib/register_parts.h"
#include "board/bios.h"
#include "machine/fmtowns_font.h"
#include "board/pic.h"
#include "board/system.h"

#include <cstring>

namespace {

// The table pointers pair this selector with offsets counted from the start of the block, so they
// work only while its descriptor has the block's address as base.
constexpr uint16_t far_call_selector = 0x0110;
constexpr unsigned far_call_entries = 15;
// The block is laid out without overlap: identification at 0-1Fh, fifteen 32-byte call entries at
// 20h-1FFh, sixteen 16-byte data entries at 200h-2FFh, and 256 stubs of 32 bytes from 1000h up to
// its end at 3000h. Raising a count or an entry size means moving what follows.
constexpr uint32_t data_entries = 0x200;
constexpr uint32_t interrupt_stubs = 0x1000;
constexpr uint8_t first_line_vector = 0x40;
constexpr uint16_t carry = 0x0001;

constexpr uint8_t identification[32] = {
    'V', 'c', '1', 'L', '2', '3', 'A', 0, '9', '0', '/', '0', '9', '/', '2', '1',
    't', 'o', 'w', 'n', 's', 0,   0,   0, 't', 'b', 'i', 'o', 's', 0,   0,   0,
};

constexpr uint8_t system_information[128] = {
    0x08, 0x00, 0xFF, 0xFF, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x01, 0x03, 0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x02, 0x19, 0xF4, 0x01, 0xF4, 0x01, 0x02, 0x19, 0xF4, 0x01, 0xF4, 0x01, 0x02, 0x19,
    0xF4, 0x01, 0xF4, 0x01, 0x02, 0x19, 0xF4, 0x01, 0xF4, 0x01, 0x02, 0x19, 0xF4, 0x01, 0xF4, 0x01,
};

constexpr uint8_t machine_configuration[16] = {
    0x51, 0x05, 0x00, 0x01, 0x02, 0x03, 0x58, 0x00, 0x1F, 0x0A, 0x00, 0x00, 0x10, 0x03, 0x02, 0x00,
};


// Writes bytes one by one through the CPU's memory path.
class block_writer_t {
public:
    block_writer_t(i386::i386_t& cpu, uint32_t linear) : cpu(cpu), at(linear) {}
    // Advances past each byte and returns the writer, so calls chain and a later call continues
    // where the last one stopped. redirect_vectors() relies on this to build one stub in pieces.
    block_writer_t& bytes(std::initializer_list<uint8_t> values)
    {
        for (uint8_t b : values)
            cpu.memory_write<0, 8>(at++, b);
        return *this;
    }
    block_writer_t& word(uint16_t value) { return bytes({uint8_t(value), uint8_t(value >> 8)}); }
    block_writer_t& dword(uint32_t value) { return word(uint16_t(value)).word(uint16_t(value >> 16)); }
    // 0Fh 0Bh is the UD2 opcode; the operand follows it, low byte first. hook(0E8Eh) emits 0Fh 0Bh
    // 8Eh 0Eh.
    block_writer_t& hook(uint16_t operation) { return bytes({0x0F, 0x0B}).word(operation); }

private:
    i386::i386_t& cpu;
    uint32_t at;
};

} // namespace

void fmtowns_t::write_stub_block(uint16_t segment)
{
    i386::i386_t& cpu = *system.cpu;
    for (uint32_t i = 0; i < sizeof identification; i++)
        cpu.memory_write<0, 8>(stub_base + i, identification[i]);
    for (unsigned k = 0; k < far_call_entries; k++) {
        // Each entry holds a six-byte far pointer and, 16 bytes on, its code: the hook and a RETF.
        // For k = 3 the pointer is at 80h, the code at 90h and the operand is F04h, which
        // bios_call() reduces to 104h, the sound BIOS.
        const uint32_t code = 0x30 + 0x20 * k;
        block_writer_t(cpu, stub_base + 0x20 + 0x20 * k).dword(code).word(far_call_selector);
        block_writer_t(cpu, stub_base + code).hook(uint16_t(0xF01 + k)).bytes({0xCB});
    }
    // The RETF that ends the code of the mouse entry.
    block_writer_t(cpu, stub_base + 0x48).dword(0x54).word(far_call_selector);
    for (uint32_t i = 0; i < irq_handlers.size(); i++) {
        const uint32_t entry = data_entries + 0x10 * i;
        block_writer_t(cpu, stub_base + entry).word(0).word(uint16_t(entry + 8)).word(segment);
        cpu.memory_write<0, 8>(stub_base + entry + 8, 0xCB);
        irq_handlers[i] = entry << 16 | segment;
    }
}

void fmtowns_t::redirect_vectors(uint16_t segment)
{
    i386::i386_t& cpu = *system.cpu;
    for (uint32_t v = 0; v < 0x100; v++) {
        // Only vectors with segment F000h are taken over; one that already points elsewhere, such
        // as into DOS, keeps its target.
        if (cpu.memory_read<0, 16>(4 * v + 2) != 0xF000)
            continue;
        // The vector number alone fixes the place: INT 8Eh gets its stub at 1000h + 20h * 8Eh =
        // 21C0h.
        const uint16_t offset = uint16_t(interrupt_stubs + 0x20 * v);
        block_writer_t stub(cpu, stub_base + offset);
        // The hook leads to irq_service(), which loads DS:BX for the far call that follows it.
        // That is why the stub saves DS and the general registers first. The CLI keeps interrupts
        // off between the end of interrupt and the IRET, even if the called handler enabled them.
        if (v >= first_line_vector && v < first_line_vector + 16u) {
            // PUSHA, PUSH DS, the hook, CALL FAR [BX+2], CLI, MOV AL,20h, the
            // slave's end of interrupt for lines 8-15, the master's, POP DS,
            // POPA, IRET.
            stub.bytes({0x60, 0x1E}).hook(uint16_t(first_bios_operation + v)).bytes({0xFF, 0x5F, 0x02, 0xFA, 0xB0, 0x20});
            // A slave line also occupies the master's cascade input, so both controllers need the
            // command. The two NOPs give master lines a stub of the same length.
            if (v >= first_line_vector + 8u)
                stub.bytes({0xE6, 0x10});
            else
                stub.bytes({0x90, 0x90});
            stub.bytes({0xE6, 0x00, 0x1F, 0x61, 0xCF});
        } else {
            // The IRET restores the caller's FLAGS from the stack, so a service that returns a
            // flag must change the saved copy, as int8e() does.
            stub.hook(uint16_t(first_bios_operation + v)).bytes({0xCF});
        }
        cpu.memory_write<0, 16>(4 * v, offset);
        cpu.memory_write<0, 16>(4 * v + 2, segment);
    }
}

// Forms a real-mode DS address from the low 16 bits of the offset. Loops pass EDI + i through here
// for each byte, so a record that crosses the segment's end wraps to its start: after DS:FFFFh
// comes DS:0000h.
uint32_t fmtowns_t::real_address(uint32_t offset)
{
    return system.cpu->seg[i386::DS].selector * 16u + (offset & 0xFFFF);
}

// The low nine bits select the service. Below 100h they are the interrupt number (0E97h is INT
// 97h); from 101h they are a far-call entry (0F05h is 105h, the font BIOS). Interrupt lines are
// picked out first.
void fmtowns_t::bios_call(uint16_t operation)
{
    const uint32_t eax = system.cpu->regs[i386::EAX];
    const uint16_t n = operation & 0x1FF;
    if (n >= first_line_vector && n < first_line_vector + 16u) {
        irq_service(uint8_t(n - first_line_vector));
        return;
    }
    switch (n) {
    case 0x08E: int8e(); return;
    case 0x090: keyboard.int90(); return;
    case 0x091: zul::set_high_byte(system.cpu->regs[i386::EAX], 0); return;
    case 0x093: int93(); return;
    case 0x097: int97(); return;
    case 0x0AE: intae(); return;
    case 0x0AF: intaf(); return;
    case 0x101: display.gfx_bios(); return;
    case 0x102: mouse.mouse_bios(); return;
    // The failing cases have neither break nor return: they rely on fatal_error not coming back.
    case 0x103: system.fatal_error("Unimplemented sprite BIOS call: AH=%02X\n", zul::high_byte(eax));
    case 0x104: sound.sound_bios(); return;
    case 0x105: fmtowns_font::bios(system); return;
    case 0x106: system.fatal_error("Unimplemented midi BIOS call: AH=%02X\n", zul::high_byte(eax));
    case 0x10D: system.fatal_error("Unimplemented sound interrupt management BIOS call: AH=%02X\n", zul::high_byte(eax));
    case 0x10E: system.fatal_error("Unimplemented system info BIOS call: AH=%02X\n", zul::high_byte(eax));
    }
    if (n < 0x100)
        system.fatal_error("Unimplemented INT %Xh call\n", n);
    // The product is the entry's offset in the stub block: operand F07h gives 7 * 32 = E0h, where
    // the seventh far pointer lies.
    system.fatal_error("Unimplemented ???? (%Xh) BIOS call: AH=%02X\n", (operation & 0xFF) * 32u, zul::high_byte(eax));
}

void fmtowns_t::irq_service(uint8_t line)
{
    i386::i386_t& cpu = *system.cpu;
    if (line == 0)
        system.bios->tick();
    else if (line == 1)
        keyboard.keyboard_irq();
    // The low half is the segment and the high half the offset: 02301234h loads DS with 1234h and
    // BX with 0230h.
    cpu.seg[i386::DS].load_real(uint16_t(irq_handlers[line]));
    zul::set_low_word(cpu.regs[i386::EBX], uint16_t(irq_handlers[line] >> 16));
}

void fmtowns_t::int8e()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    switch (zul::high_byte(eax)) {
    case 0x00:
        for (uint32_t i = 0; i < sizeof system_information; i++)
            cpu.memory_write<0, 8>(real_address(cpu.regs[i386::EDI] + i), system_information[i]);
        // AH selected this function as 00h, so it already reads as zero on return.
        break;
    case 0xC0:
        // With another AL, AH stays C0h.
        if (uint8_t(eax) == 0x05)
            zul::set_high_byte(eax, 0);
        break;
    default:
        system.fatal_error("Unimplemented INT 8Eh, AX=%Xh", eax & 0xFFFF);
    }
    // The caller expects the carry set, even on success: it is written into
    // the FLAGS of the interrupt frame that the IRET pops.
    const uint32_t flags = cpu.seg[i386::SS].selector * 16u + ((cpu.regs[i386::ESP] + 4) & 0xFFFF);
    // On entry the stack holds IP, CS and FLAGS, two bytes each, which puts FLAGS at SP + 4. The
    // OR leaves the caller's other flags as they were.
    cpu.memory_write<0, 16>(flags, cpu.memory_read<0, 16>(flags) | carry);
}

std::array<uint8_t, 10> fmtowns_t::date_record(const std::tm& local)
{
    // The C library counts years from 1900 and months from 0. All fields are plain binary: 1995 is
    // stored as CBh 07h, and December, tm_mon 11, as 12.
    const unsigned year = 1900u + unsigned(local.tm_year);
    return {uint8_t(year),          uint8_t(year >> 8),      uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
            uint8_t(local.tm_wday), uint8_t(local.tm_hour),  uint8_t(local.tm_min),     uint8_t(local.tm_sec),
            0,                      0};
}

void fmtowns_t::int97()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    if (zul::high_byte(eax) != 0x01)
        system.fatal_error("Unimplemented INT 97h, AH=%Xh", zul::high_byte(eax));
    // The guest sees the host's local time, read anew on each call.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::array<uint8_t, 10> record = date_record(local);
    for (uint32_t i = 0; i < record.size(); i++)
        cpu.memory_write<0, 8>(real_address(cpu.regs[i386::EDI] + i), record[i]);
    zul::set_high_byte(eax, 0);
}

void fmtowns_t::intae()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    const uint8_t line = uint8_t(cpu.regs[i386::EDX]);
    const uint32_t di = cpu.regs[i386::EDI];
    switch (zul::high_byte(eax)) {
    case 0x00:
        // The line number comes from DL and is checked before it indexes the sixteen handlers; a
        // larger one returns AH=02h and changes nothing.
        if (line >= 16) {
            zul::set_high_byte(eax, 0x02);
            return;
        }
        // Packed as write_stub_block() does it; the shift discards the upper half of EDI. DS 2000h
        // with DI 0100h is stored as 01002000h. The entry takes effect at the line's next
        // interrupt, so its far pointer at offset 2 must be valid by then.
        irq_handlers[line] = di << 16 | cpu.seg[i386::DS].selector;
        zul::set_high_byte(eax, 0);
        return;
    case 0x01:
        if (line >= 16) {
            zul::set_high_byte(eax, 0x02);
            return;
        }
        cpu.seg[i386::DS].load_real(uint16_t(irq_handlers[line]));
        zul::set_low_word(cpu.regs[i386::EDI], uint16_t(irq_handlers[line] >> 16));
        zul::set_high_byte(eax, 0);
        return;
    case 0x02: {
        // Through the data ports, so that the outputs follow the new masks
        // at once: a request just unmasked is raised, a masked one dropped.
        pic_t& pic = *system.pic;
        pic.write_1(pic.slave.base_port + 2u, uint8_t(~cpu.memory_read<0, 8>(real_address(di + 2))));
        pic.write_1(pic.master.base_port + 2u, uint8_t(~cpu.memory_read<0, 8>(real_address(di + 3))));
        return;
    }
    case 0x03:
        // Same layout and polarity as function 02h, so a record saved here can be handed back
        // there to restore the masks.
        cpu.memory_write<0, 8>(real_address(di + 2), uint8_t(~system.pic->slave.imr));
        cpu.memory_write<0, 8>(real_address(di + 3), uint8_t(~system.pic->master.imr));
        return;
    default:
        system.fatal_error("Unimplemented INT AEh, AH=%Xh", zul::high_byte(eax));
    }
}

void fmtowns_t::intaf()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    if (zul::high_byte(eax) != 0x05)
        system.fatal_error("Unimplemented INT AFh, AH=%Xh", zul::high_byte(eax));
    for (uint32_t i = 0; i < sizeof machine_configuration; i++)
        cpu.memory_write<0, 8>(real_address(cpu.regs[i386::EDI] + i), machine_configuration[i]);
    zul::set_high_byte(eax, 0);
}
