// The video BIOS object, its INT 10h dispatch, the mode set and the BIOS
// data area fields every service shares.

#include "video/video_bios.h"

#include "cpu/handler.h"
#include "board/bios.h"
#include "board/system.h"
#include "video/vga_hardware.h"
#include "video/video_bios_access.h"
#include "video/video_bios_dac.h"
#include "video/video_rom_window.h"
#include "video/video_system.h"

#include <mutex>

using namespace video_bios_access;

namespace {

// The caller indexes the returned table without a bounds check, so the mode must come from
// `choose_mode`, which holds it to the range of the same kind. VGA and Super VGA share the default
// table.
std::span<const mode_parameters_t> parameter_table(int32_t kind)
{
    switch (kind) {
    case video_bios_kind::hercules:
    case video_bios_kind::cga: return cga_mode_parameters();
    case video_bios_kind::tandy: return tandy_mode_parameters();
    case video_bios_kind::ega: return ega_mode_parameters();
    default: return vga_mode_parameters();
    }
}

} // namespace

// Gives `parameters` and `info` a valid text entry before any mode is set, so that `columns()` and
// `text_mode()` can be used at once; no adapter register is touched here. The entry comes from the
// CGA table for every kind until `set_mode` replaces it. `owner.bios` is dereferenced at once and
// must exist.
video_bios_t::video_bios_t(system_t& owner, int32_t adapter_kind, vga_hardware_t* svga_adapter)
    : kind(adapter_kind), machine(owner), log(owner.logger("videobios")), bios(*owner.bios), svga(svga_adapter)
{
    const uint8_t mode = kind == video_bios_kind::hercules ? 0x07 : 0x03;
    parameters = &cga_mode_parameters()[mode];
    info = standard_mode_info(mode);

    i386::i386_t& cpu = *machine.cpu;
    i386::i386_handler_t* rom = cpu.alloc_handler();
    rom->owner = this;
    // Guest writes to the ROM window are dropped, and reads are answered by `read_bios`.
    rom->set_read8_all<video_bios_t, &video_bios_t::read_bios>()->set_write8_nop()->set_write16_nop()->set_write32_nop();
    cpu.map_mmio(video_rom_base, video_rom_size, rom, 1);
}

// Returns null when there is no system or no PC BIOS, so a caller must test the result before
// passing it an INT 10h call.
std::unique_ptr<video_bios_t> make_adapter_bios(video_system_t& video, int32_t kind, vga_hardware_t* svga)
{
    if (!video.system || !video.system->bios)
        return nullptr;
    return std::make_unique<video_bios_t>(*video.system, kind, svga);
}

void video_bios_t::start_text_mode(i386::i386_t& cpu)
{
    // Bit 7 of AL is clear, so the screen is also erased. A Hercules adapter ends up in mode 07h,
    // because `choose_mode` ignores the number asked for.
    set_word(cpu, i386::EAX, 0x0003);
    int10(cpu);
}

uint8_t video_bios_t::read_bios(uint32_t address) { return video_rom_byte(address); }

// Arguments and results both travel in the CPU's registers, and a service that returns nothing
// leaves them as they were. An unknown function stops the machine instead of returning to the
// guest.
void video_bios_t::int10(i386::i386_t& cpu)
{
    const uint8_t function = high(cpu, i386::EAX);
    switch (function) {
    case 0x00: set_mode(cpu); return;
    case 0x01: set_cursor_shape(cpu); return;
    case 0x02: set_cursor_position(cpu); return;
    case 0x03: get_cursor(cpu); return;
    // AH=0 tells the guest that the light pen is not triggered.
    case 0x04: set_high(cpu, i386::EAX, 0x00); return;
    case 0x05: select_page(cpu); return;
    case 0x06: scroll(cpu, false); return;
    case 0x07: scroll(cpu, true); return;
    case 0x08: read_character(cpu); return;
    case 0x09: write_characters(cpu, true); return;
    case 0x0A: write_characters(cpu, false); return;
    case 0x0B: colour_select(cpu); return;
    case 0x0C:
        if (!text_mode()) {
            const uint8_t colour = low(cpu, i386::EAX);
            // Bit 7 of AL asks for XOR only below 8 bits per pixel. With AL=8Fh a 16-colour mode
            // XORs colour 0Fh, while a 256-colour mode plots colour 8Fh.
            write_pixel(cpu, word(cpu, i386::ECX), word(cpu, i386::EDX), colour, (colour & 0x80) && info.depth < 8);
        }
        return;
    case 0x0D:
        if (!text_mode())
            set_low(cpu, i386::EAX, read_pixel(cpu, word(cpu, i386::ECX), word(cpu, i386::EDX)));
        return;
    case 0x0E: teletype(cpu); return;
    case 0x0F: get_state(cpu); return;
    case 0x10: palette(cpu); return;
    case 0x11: character_generator(cpu); return;
    case 0x12: alternate_select(cpu); return;
    case 0x13:
    case 0x5F:
    case 0x6F:
    case 0x70: return;
    case 0x1A: display_combination(cpu); return;
    case 0x4F: vesa(cpu); return;
    default: machine.fatal_error("Unimplemented INT 10h, AH=%Xh", function);
    }
}

void video_bios_t::set_mode(i386::i386_t& cpu)
{
    // The host must never convert a half-set mode.
    std::lock_guard<std::recursive_mutex> hold(machine.video->frame.lock);
    const mode_request_t request = choose_mode(kind, low(cpu, i386::EAX));
    if (request.vesa_mode) {
        // `vbe_set_mode` takes its mode from BX, so the guest's BX is overwritten on this path.
        // AL=21h, for example, arrives there as 0101h.
        set_word(cpu, i386::EBX, request.vesa_mode);
        vbe_set_mode(cpu);
        return;
    }
    // The pixel and scroll services read a nonzero `svga_width` as a sign that a VESA mode is
    // active, so the adapter leaves that mode before a standard one is programmed.
    if (kind == video_bios_kind::svga)
        svga->set_svga_mode(0, 0, 0, false);

    const uint8_t mode = request.mode;
    // These two come first: `columns()`, `text_mode()` and the page size below all read them.
    parameters = &parameter_table(kind)[mode];
    info = standard_mode_info(mode);

    // The monochrome mode has its CRTC at 3B4h, the others at 3D4h. BDA 63h keeps this base, and
    // `crtc_write` and `colour_select` find their ports through it.
    const uint16_t crtc_port = mode == 0x07 ? 0x3B4 : 0x3D4;
    bios.bda_write8(0x49, mode);
    bios.bda_write16(0x4A, columns());
    bios.bda_write16(0x4C, page_size_of(*parameters));
    // Stores a default cursor shape at BDA 60h, so it must run before the EGA/VGA branch writes
    // the mode's own shape there.
    reset_pages();
    bios.bda_write16(0x63, crtc_port);

    mode_programming_t programming;
    if (kind <= video_bios_kind::cga || kind == video_bios_kind::tandy) {
        programming = kind == video_bios_kind::tandy ? program_tandy(*parameters, mode, crtc_port)
                                                     : program_cga(*parameters, mode, crtc_port);
        // BDA 65h and 66h keep copies of the two register values; `colour_select` later builds its
        // new value from the copy at 66h.
        bios.bda_write8(0x65, programming.mode_control);
        bios.bda_write8(0x66, programming.colour_select);
        replay(cpu, programming.writes);
    } else {
        // The last argument is true for modes 0Dh-13h and false for the text modes and the
        // graphics modes at B8000h.
        programming = program_ega_vga(*parameters, crtc_port, info.base == 0xA0000);
        bios.bda_write16(0x60, programming.cursor_shape);
        replay(cpu, programming.writes);
        if (kind >= video_bios_kind::vga)
            load_default_dac(cpu, mode);
    }

    // Only the erasing is skipped; registers, palette and BDA fields have already been set for the
    // new mode.
    if (request.keep_memory)
        return;
    if (text_mode()) {
        // Fills with spaces (20h) in attribute 07h, grey on black. The clear follows the replay
        // because it goes through the adapter's memory window, which the new registers must
        // already have set up.
        for (uint32_t at = 0; at + 2 <= programming.clear_size; at += 2)
            write<16>(cpu, info.base + at, 0x0720);
    } else {
        for (uint32_t at = 0; at < programming.clear_size; at += 4)
            write<32>(cpu, info.base + at, 0);
    }
}

void video_bios_t::load_default_dac(i386::i386_t& cpu, uint8_t mode)
{
    std::vector<port_write_t> writes;
    append_dac_writes(writes, default_dac(mode, bios.bda_read8(0x89)));
    replay(cpu, writes);
}

void video_bios_t::reset_pages()
{
    bios.bda_write16(0x4E, 0);
    for (uint32_t page = 0; page < 8; ++page)
        bios.bda_write16(0x50 + 2 * page, 0);
    bios.bda_write16(0x60, 0x0607);
    bios.bda_write8(0x62, 0);
}

// The list must be sent in order, since index and data writes depend on each other. A 16-bit entry
// reaches two adjacent ports, low byte first.
void video_bios_t::replay(i386::i386_t& cpu, const std::vector<port_write_t>& writes)
{
    for (const port_write_t& w : writes) {
        if (w.width == 16)
            cpu.port_write<16>(w.port, w.value);
        else
            cpu.port_write<8>(w.port, w.value);
    }
}

void video_bios_t::crtc_write(i386::i386_t& cpu, uint8_t index, uint8_t value)
{
    // The low byte selects the register at the base port and the high byte goes to the data port
    // above it: index 0Eh with value 07h is sent as 070Eh.
    cpu.port_write<16>(bios.bda_read16(0x63), index | uint32_t{value} << 8);
}

void video_bios_t::program_cursor(i386::i386_t& cpu, uint8_t row, uint8_t column)
{
    // The CRTC counts character cells, not bytes, hence the halving. Row 2, column 5 of an
    // 80-column page at offset 1000h gives 800h + 165 = 8A5h, so CR0E gets 08h and CR0F gets A5h.
    const uint32_t offset = (bios.bda_read16(0x4E) + 2u * (row * columns() + column)) / 2;
    crtc_write(cpu, 0x0E, uint8_t(offset >> 8));
    crtc_write(cpu, 0x0F, uint8_t(offset));
}

uint32_t video_bios_t::text_cell(uint8_t row, uint8_t column) const
{
    // The remainder applies to the cell offset alone, before the page start is added, so a cell
    // past the end wraps within its own page. With 80 columns and a 1000h-byte page, row 26,
    // column 0 is 4160 and wraps to 64. The page size must not be zero.
    return info.base + bios.bda_read16(0x4E) + (columns() * row + column) * 2u % page_size_of(*parameters);
}

// The mask keeps the lookup inside the eight-entry table: page 9 reads entry 1.
uint16_t video_bios_t::cursor_of(uint8_t page) { return bios.bda_read16(0x50 + 2u * (page & 7)); }

uint32_t video_bios_t::banks() const
{
    // A page size of 4000h has the high byte 40h, which gives 2 banks; 8000h gives 4. The pixel
    // and scroll code divides by this result, so a graphics entry must not yield zero.
    if (info.depth <= 4 && info.model != mode_model::planar)
        return (*parameters)[mode_parameter::page_size + 1] >> 5;
    return 1;
}

void video_bios_t::get_state(i386::i386_t& cpu)
{
    // Answers from the BIOS data area, not from `parameters`, so values the guest has stored there
    // are what it gets back.
    set_high(cpu, i386::EAX, uint8_t(bios.bda_read16(0x4A)));
    set_low(cpu, i386::EAX, bios.bda_read8(0x49));
    set_high(cpu, i386::EBX, bios.bda_read8(0x62));
}
