// The VESA BIOS extension of the Super VGA kind.

#include "video/video_bios.h"

#include "board/bios.h"
#include "board/system.h"
#include "video/vesa_modes.h"
#include "video/vga_hardware.h"
#include "video/video_bios_access.h"

using namespace video_bios_access;

namespace {

// AL = 4Fh says the function is supported; AH is 00h for success and 01h for failure.
constexpr uint16_t vbe_success = 0x004F;
constexpr uint16_t vbe_refused = 0x014F;

void write_block(i386::i386_t& cpu, const vesa_block_t& block)
{
    const uint16_t di = word(cpu, i386::EDI);
    for (uint32_t i = 0; i < block.size(); ++i)
        write<8>(cpu, es_address(cpu, di, i), block[i]);
}

} // namespace

void video_bios_t::vesa(i386::i386_t& cpu)
{
    // Other adapters return with the registers untouched, so AL does not become 4Fh and the caller
    // can tell that the extension is absent.
    if (kind != video_bios_kind::svga)
        return;
    switch (const uint8_t function = low(cpu, i386::EAX)) {
    case 0x00: vbe_get_info(cpu); return;
    case 0x01: vbe_get_mode_info(cpu); return;
    case 0x02: vbe_set_mode(cpu); return;
    case 0x03: {
        const uint8_t mode = bios.bda_read8(0x49);
        // The data area has one byte for the mode, so vbe_set_mode stores VESA numbers less E0h:
        // 101h is kept as 21h and comes back as 21h + E0h = 101h. Values below 20h are standard
        // modes and are returned as they are.
        set_word(cpu, i386::EBX, mode < 0x20 ? mode : uint16_t(mode + 0xE0));
        set_word(cpu, i386::EAX, vbe_success);
        return;
    }
    case 0x05: {
        const uint8_t window = low(cpu, i386::EBX);
        if (window > 1) {
            // The adapter has two windows.
            set_word(cpu, i386::EAX, vbe_refused);
            return;
        }
        // The window position counts 64 KiB steps, so DX = 3 means offset 30000h. BH = 0 sets it;
        // other values read it back into DX.
        uint32_t& offset = svga->memory.svga_window[window];
        if (high(cpu, i386::EBX) == 0)
            offset = uint32_t{word(cpu, i386::EDX)} << 16;
        else
            set_word(cpu, i386::EDX, uint16_t(offset >> 16));
        set_word(cpu, i386::EAX, vbe_success);
        return;
    }
    case 0x06: vbe_scanline_length(cpu); return;
    default: machine.fatal_error("Unimplemented INT 10h, AH=4Fh, AL=%Xh", function);
    }
}

void video_bios_t::vbe_get_info(i386::i386_t& cpu)
{
    write_block(cpu, vbe_info_block());
    set_word(cpu, i386::EAX, vbe_success);
}

void video_bios_t::vbe_get_mode_info(i386::i386_t& cpu)
{
    // 108h-10Ch have empty records: refused rather than divided by.
    const vesa_mode_t* mode = find_vesa_mode(word(cpu, i386::ECX));
    // The refusal comes before anything is written at ES:DI, so the caller's buffer stays as it
    // was.
    if (!mode) {
        set_word(cpu, i386::EAX, vbe_refused);
        return;
    }
    write_block(cpu, vbe_mode_info_block(*mode));
    set_word(cpu, i386::EAX, vbe_success);
}

void video_bios_t::vbe_set_mode(i386::i386_t& cpu)
{
    const uint16_t number = word(cpu, i386::EBX);
    const vesa_mode_t* mode = find_vesa_mode(number);
    if (!mode) {
        set_word(cpu, i386::EAX, vbe_refused);
        return;
    }
    parameters = &vga_mode_parameters()[0x13];
    // Later calls rely on this description: vbe_scanline_length takes its height and depth from
    // here.
    info = {0xA0000, mode->width, mode->height, mode->depth, mode_model::packed};
    svga->set_svga_mode(mode->width, mode->height, mode->depth, true);

    // The cast keeps the low byte only, which function 03h turns back into the mode number.
    bios.bda_write8(0x49, uint8_t(number - 0xE0));
    bios.bda_write16(0x4A, 80);
    bios.bda_write16(0x4C, 0xFFFF);
    reset_pages();
    bios.bda_write16(0x63, 0x3D4);
    set_word(cpu, i386::EAX, vbe_success);
}

void video_bios_t::vbe_scanline_length(i386::i386_t& cpu)
{
    const uint8_t function = low(cpu, i386::EBX);
    // Function 00h sets a length in pixels and 02h one in bytes; other values skip to the reply
    // and only report.
    if (function == 0x00 || function == 0x02) {
        // A limit of 0 (a mode without height or depth) refuses every length.
        const uint32_t limit = vbe_line_limit(info.height, info.depth);
        const uint32_t cx = word(cpu, i386::ECX);
        // Bytes are converted to pixels: 1280 bytes at a storage depth of 16 give 1280 * 8 / 16 =
        // 640. The test for a zero limit comes first, so a mode without depth never reaches the
        // division.
        const uint32_t request = limit == 0 ? 0 : function == 0x00 ? cx : cx * 8 / vesa_storage_depth(info.depth);
        if (limit == 0 || request > limit) {
            set_word(cpu, i386::EAX, 0x0002);
            return;
        }
        svga->set_line_length(request);
    }
    // The reply is worked out from the length the adapter now holds, not from the request, so
    // setting and querying share this path.
    const vbe_line_reply_t reply = vbe_line_reply(svga->svga_line_length, info.depth);
    set_word(cpu, i386::EBX, reply.bytes_per_line);
    set_word(cpu, i386::ECX, reply.pixels);
    set_word(cpu, i386::EDX, reply.lines);
    set_word(cpu, i386::EAX, vbe_success);
}
