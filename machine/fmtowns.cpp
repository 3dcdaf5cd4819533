/*
 * Assembles the machine the guest sees and answers its simpler ports. The constructor reserves a
 * block of DOS memory, publishes its address and size in the CMOS array, fills it with stubs and
 * points interrupt vectors at them. install_io() then connects port ranges to the handlers here
 * and in the devices. While the guest runs, vsync() pulses the interrupt line, updates the picture
 * and samples the mouse. The CMOS array is shared: the constructor seeds it and the guest can read
 * and overwrite it through the ports.
 */
#include "machine/fmtowns.h"

#include "cpu/i386.h"
#include "lib/file.h"
#include "lib/string.h"
#include "board/pic.h"
#include "board/system.h"
#include "video/video_system.h"

namespace {

constexpr uint32_t cmos_first_port = 0x3000;
constexpr uint32_t cmos_stub_address = 0x5C8;
constexpr uint32_t cmos_stub_length = 0x5CC;
// DOS allocates in 16-byte paragraphs, so 3000h bytes become 300h.
constexpr uint16_t stub_block_paragraphs = fmtowns_t::stub_block_size / 16;
// Lines 11 (vertical sync) and 13 (sound) on the slave.
constexpr uint8_t vsync_line = 11;
constexpr uint8_t sound_line = 13;

// Stores the low byte first: 12345678h becomes 78h 56h 34h 12h. The offset must leave room for
// four bytes.
void put_dword(std::array<uint8_t, 4096>& bytes, uint32_t offset, uint32_t value)
{
    for (unsigned i = 0; i < 4; i++)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

} // namespace

// The machine's video, CPU, DOS and interrupt controllers must already exist, as all of them are
// used here.
fmtowns_t::fmtowns_t(system_t& machine)
    : video_device_t(*machine.video), system(machine), log(machine.logger("fmtowns")), display(machine),
      keyboard(machine), mouse(machine)
{
    i386::i386_t& cpu = *machine.cpu;
    // Allocate first: segment 0 would put the stub block over the vector
    // table, so nothing is written before the block exists.
    const uint16_t segment = machine.dos->allocate_memory(stub_block_paragraphs, nullptr);
    if (segment == 0)
        throw zul::string_exception_t("Unable to allocate the FM Towns BIOS block");

    cpu.memory_write<0, 16>(0x4F3, uint16_t(cpu.ram_size >> 10));
    cpu.map_ram(0xA0000, 0x60000, 0xA0000);

    // Has to be set before the two calls below, which write relative to it. Segment 1234h gives
    // 12340h.
    stub_base = uint32_t(segment) * 16;
    put_dword(cmos, cmos_stub_address, stub_base);
    put_dword(cmos, cmos_stub_length, stub_block_size);
    write_stub_block(segment);
    redirect_vectors(segment);

    machine.pic->slave.level_mask |= uint8_t(1u << (sound_line & 7));
    machine.pic->slave.queue_limit[vsync_line & 7] = 8;
    machine.pic->slave.queue_limit[sound_line & 7] = 8;
    machine.dos->version[0] = 3;
    machine.dos->version[1] = 10;
}

fmtowns_t::~fmtowns_t() = default;

void fmtowns_t::install_io(i386::i386_t& cpu)
{
    display.install_io(cpu);
    sound.install_io(cpu);
    // Each record holds a raw pointer to this object, which must therefore stay in place while the
    // ports are mapped.
    const auto record = [&] {
        i386::i386_handler_t* r = cpu.alloc_handler();
        r->owner = this;
        return r;
    };
    const auto ignoring = [&](auto* r) { return r->template set_write8_all<fmtowns_t, &fmtowns_t::write_ignored>(); };

    cpu.map_io(0x0020, 1, ignoring(record()->set_read8_all<fmtowns_t, &fmtowns_t::read_zero>()));
    cpu.map_io(0x0031, 1,
               record()
                   ->set_read8_const<0x01>()
                   ->set_read16_const<0x0101>()
                   ->set_read32_const<0x01010101>()
                   ->set_write8_nop()
                   ->set_write16_nop()
                   ->set_write32_nop());
    cpu.map_io(0x00A0, 16, ignoring(record()->set_read8_all<fmtowns_t, &fmtowns_t::read_ff>()));
    cpu.map_io(0x0404, 1, ignoring(record()->set_read8_all<fmtowns_t, &fmtowns_t::read_dma_target>()));
    cpu.map_io(0x0480, 1, ignoring(record()->set_read8_all<fmtowns_t, &fmtowns_t::read_zero>()));
    cpu.map_io(0x04C0, 1, ignoring(record()->set_read8_all<fmtowns_t, &fmtowns_t::read_cd_status>()));
    cpu.map_io(0x04C2, 1, record()->set_write8_all<fmtowns_t, &fmtowns_t::write_cd_command>());
    cpu.map_io(0x04C4, 1, record()->set_write8_all<fmtowns_t, &fmtowns_t::write_cd_parameter>());
    // Built by hand because record() would name this object as owner, while the read handler is a
    // member of the mouse.
    i386::i386_handler_t* pad = cpu.alloc_handler();
    pad->owner = &mouse;
    pad->set_read8_all<fmtowns_mouse_t, &fmtowns_mouse_t::read_joymouse>();
    cpu.map_io(0x04D0, 1, pad);
    cpu.map_io(0x04D2, 1, pad);
    cpu.map_io(0x05CA, 1, record());
    i386::i386_handler_t* unused = record();
    for (uint32_t port : {0xE51, 0xE53, 0xE55, 0xE59, 0xE5B, 0xE5D, 0xE61, 0xE63, 0xE65, 0xE69, 0xE6B, 0xE6D})
        cpu.map_io(port, 1, unused);
    cpu.map_io(0x0E70, 2, unused);
    cpu.map_io(cmos_first_port, 0x2000,
               record()
                   ->set_read8_all<fmtowns_t, &fmtowns_t::read_cmos>()
                   ->set_write8_all<fmtowns_t, &fmtowns_t::write_cmos>());
}

bool fmtowns_t::render(video_frame_t& frame) { return display.render(frame); }

void fmtowns_t::vsync(int on)
{
    if (!on)
        return;
    // A pulse: dropping the line at once leaves it low, so the next vertical sync produces a new
    // rising edge.
    system.pic->set_irq(vsync_line, 1);
    system.pic->set_irq(vsync_line, 0);
    video.update(false);
    mouse.sample(*system.host);
}

uint8_t fmtowns_t::read_zero(uint32_t) { return 0x00; }
uint8_t fmtowns_t::read_ff(uint32_t) { return 0xFF; }
uint8_t fmtowns_t::read_dma_target(uint32_t) { return 0x80; }
void fmtowns_t::write_ignored(uint32_t, uint8_t) {}

// Two neighbouring ports share a byte, so 2000h ports cover the 4096 bytes. Ports 3B90h and 3B91h
// both reach cmos[5C8h], the first byte of the stub block address.
uint8_t fmtowns_t::read_cmos(uint32_t port) { return cmos[(port - cmos_first_port) >> 1]; }
void fmtowns_t::write_cmos(uint32_t port, uint8_t value) { cmos[(port - cmos_first_port) >> 1] = value; }
