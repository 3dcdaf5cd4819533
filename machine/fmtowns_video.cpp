/*
 * Keeps the two video pages of an FM Towns machine and draws them into the host's frame. Guest
 * memory writes, CRTC data writes and the BIOS calls that alter the picture end in changed(),
 * which requests a redraw; render() then sizes the frame for both pages and has draw_layer() paint
 * the enabled ones, back page first. The ports and the BIOS share the CRTC registers, from which
 * draw_layer() takes a page's start.
 */
#include "machine/fmtowns_video.h"

#include "cpu/i386.h"
#include "lib/register_parts.h"
#include "machine/fmtowns_screen_modes.h"
#include "board/system.h"
#include "video/video_system.h"

#include <algorithm>

namespace {

// Sizes the row buffer in draw_layer(); a wider entry in the mode table needs a larger value here.
constexpr unsigned widest_mode = 720;
// Frame colours have 15 bits: this marks a pixel the top layer leaves alone.
constexpr uint16_t transparent = 0x8000;
// Works as a wrap only while vram_size is a power of two.
constexpr uint32_t vram_mask = fmtowns_video_t::vram_size - 1;


// The bytes of one pixel row: the row wraps within its own line length, and
// the whole of video memory wraps at its end (page 1 in the 1,024-byte modes
// runs past it).
class row_bytes_t {
public:
    // The start must be below line_bytes, because next() wraps only on reaching that length
    // exactly.
    row_bytes_t(const uint8_t* vram, uint32_t row_base, uint32_t line_bytes, uint32_t start)
        : vram(vram), base(row_base), line(line_bytes), at(start)
    {
    }
    uint8_t next()
    {
        const uint8_t b = vram[(base + at) & vram_mask];
        // With a line of 1,024 bytes and a start of 1,020, four bytes are read before the row goes
        // on at its own offset 0.
        if (++at == line)
            at = 0;
        return b;
    }

private:
    const uint8_t* vram;
    uint32_t base, line, at;
};

uint16_t* frame_row(video_frame_t& frame, unsigned y)
{
    // Skips a border of eight rows and eight pixels. The pitch is added to a 16-bit pointer, so it
    // counts pixels, not bytes.
    return reinterpret_cast<uint16_t*>(frame.pixels.data()) + size_t(y + 8) * frame.pitch + 8;
}

} // namespace

fmtowns_video_t::fmtowns_video_t(system_t& machine) : system(machine), vram(vram_size) {}

void fmtowns_video_t::install_io(i386::i386_t& cpu)
{
    const auto record = [&] {
        i386::i386_handler_t* r = cpu.alloc_handler();
        r->owner = this;
        return r;
    };
    cpu.map_mmio(window_base, vram_size,
                 record()
                     ->set_read8<fmtowns_video_t, &fmtowns_video_t::read_vram>()
                     ->set_read16<fmtowns_video_t, &fmtowns_video_t::read_vram16>()
                     ->set_read32<fmtowns_video_t, &fmtowns_video_t::read_vram32>()
                     ->set_write8<fmtowns_video_t, &fmtowns_video_t::write_vram>()
                     ->set_write16<fmtowns_video_t, &fmtowns_video_t::write_vram16>()
                     ->set_write32<fmtowns_video_t, &fmtowns_video_t::write_vram32>(),
                 1);
    cpu.map_io(crtc_index_port, 1,
               record()
                   ->set_read8_all<fmtowns_video_t, &fmtowns_video_t::read_crtc_index>()
                   ->set_write8_all<fmtowns_video_t, &fmtowns_video_t::write_crtc_index>());
    // Two ports: the even one reaches the low byte of the selected register, the odd one the high
    // byte.
    cpu.map_io(crtc_data_port, 2,
               record()
                   ->set_read8_all<fmtowns_video_t, &fmtowns_video_t::read_crtc_data>()
                   ->set_write8_all<fmtowns_video_t, &fmtowns_video_t::write_crtc_data>());
}

void fmtowns_video_t::changed() { system.video->frame.request_redraw(); }

// Assembles the value lowest byte first, so 34h followed by 12h reads as 1234h. The mask applies
// to each byte, so an access across the end of video memory continues at its start.
template <class V> V fmtowns_video_t::load(uint32_t address) const
{
    V value = 0;
    for (unsigned i = 0; i < sizeof(V); i++)
        value |= V(vram[(address + i) & vram_mask]) << (8 * i);
    return value;
}

template <class V> void fmtowns_video_t::store(uint32_t address, V value)
{
    for (unsigned i = 0; i < sizeof(V); i++)
        vram[(address + i) & vram_mask] = uint8_t(value >> (8 * i));
    changed();
}

uint8_t fmtowns_video_t::read_vram(uint32_t address) { return load<uint8_t>(address); }
uint16_t fmtowns_video_t::read_vram16(uint32_t address) { return load<uint16_t>(address); }
uint32_t fmtowns_video_t::read_vram32(uint32_t address) { return load<uint32_t>(address); }
void fmtowns_video_t::write_vram(uint32_t address, uint8_t value) { store(address, value); }
void fmtowns_video_t::write_vram16(uint32_t address, uint16_t value) { store(address, value); }
void fmtowns_video_t::write_vram32(uint32_t address, uint32_t value) { store(address, value); }

uint8_t fmtowns_video_t::read_crtc_index(uint32_t) { return crtc_index; }
void fmtowns_video_t::write_crtc_index(uint32_t, uint8_t value) { crtc_index = value; }

uint8_t fmtowns_video_t::read_crtc_data(uint32_t port)
{
    // Only the low five bits of the index select a register, though the index port reads back the
    // whole byte.
    return uint8_t(crtc[crtc_index & 0x1F] >> ((port & 1) * 8));
}

void fmtowns_video_t::write_crtc_data(uint32_t port, uint8_t value)
{
    uint16_t& reg = crtc[crtc_index & 0x1F];
    const unsigned shift = (port & 1) * 8;
    // Replaces one half and keeps the other: ABh written to the odd port turns 1234h into AB34h.
    reg = uint16_t((reg & ~(0xFF << shift)) | value << shift);
    changed();
}

// AH selects the function and returns 0. AH=05h and 07h return early, as they only set what later
// calls use and change nothing on the screen.
void fmtowns_video_t::gfx_bios()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    const uint8_t al = uint8_t(eax);
    const uint16_t dx = uint16_t(cpu.regs[i386::EDX]);
    switch (zul::high_byte(eax)) {
    case 0x00:
        break;
    case 0x01: {
        page_t& page = pages[al & 1];
        page.mode = dx & 0x3F;
        // A number outside the table is still stored as the mode, but the page keeps its former
        // size and depth.
        if (page.mode >= 1 && page.mode <= 18) {
            const fmtowns_screen_mode_t& mode = fmtowns_screen_modes[page.mode - 1];
            page.bpp = mode.bpp;
            page.width = mode.width;
            page.height = mode.height;
            page.line_bytes = mode.line_bytes;
        }
        break;
    }
    case 0x02:
        // Sets the start of the write page. draw_layer() multiplies the register by 4, so DX = 8
        // is stored as 4 and means 16 bytes, or 8 pixels of a 16-bit page.
        if ((al & 3) == 1)
            crtc[write_page ? 0x15 : 0x11] = uint16_t(dx >> 1);
        break;
    case 0x04:
        set_palette(pages[write_page]);
        break;
    case 0x05:
        // The page that AH=02h, 04h and 20h work on, independent of which one is in front.
        write_page = al & 1;
        zul::set_high_byte(eax, 0);
        return;
    case 0x06:
        front_page = al & 1;
        // Bit 0 shows page 0 and bit 1 page 1.
        page_enable = dx & 3;
        break;
    case 0x07:
        colours[al & 3] = dx;
        zul::set_high_byte(eax, 0);
        return;
    case 0x20:
        clear_page(write_page);
        break;
    default:
        system.fatal_error("Unimplemented gfx BIOS call: AH=%02X\n", zul::high_byte(eax));
    }
    changed();
    zul::set_high_byte(eax, 0);
}

// A count, then records of a 32-bit index and a colour stored blue, red,
// green.
void fmtowns_video_t::set_palette(page_t& page)
{
    i386::i386_t& cpu = *system.cpu;
    const uint32_t table = cpu.seg[i386::DS].base + cpu.regs[i386::ESI];
    const uint32_t count = cpu.memory_read<0, 32>(table);
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t record = table + 4 + 8 * i;
        const uint32_t index = cpu.memory_read<0, 32>(record);
        const uint32_t colour = cpu.memory_read<0, 32>(record + 4);
        // An index past the palette skips its record only; the records after it still count.
        if (index > 255)
            continue;
        const uint32_t blue = colour & 0xFF, red = (colour >> 8) & 0xFF, green = (colour >> 16) & 0xFF;
        // The palette holds red in the high byte: a stored 302010h has blue 10h, red 20h and green
        // 30h, and becomes 203010h.
        page.palette[index] = red << 16 | green << 8 | blue;
    }
}

// Fills the whole page, including the parts outside the visible picture, with colour slot 1 as set
// by AH=07h.
void fmtowns_video_t::clear_page(unsigned page)
{
    const uint16_t c = colours[1];
    const auto first = vram.begin() + page * page_size;
    switch (pages[page].bpp) {
    case 16:
        // Stores the low byte first, as load() reads it. The end test is an inequality, so
        // page_size must be even.
        for (auto at = first; at != first + page_size; at += 2) {
            at[0] = uint8_t(c);
            at[1] = uint8_t(c >> 8);
        }
        break;
    case 4:
        // A byte holds two pixels, so colour 5 fills with 55h.
        std::fill(first, first + page_size, uint8_t((c & 0x0F) << 4 | (c & 0x0F)));
        break;
    default:
        std::fill(first, first + page_size, uint8_t(c));
    }
}

bool fmtowns_video_t::render(video_frame_t& frame)
{
    uint16_t width = 320, height = 240;
    // Hidden pages count too, so switching a page on or off does not change the frame size.
    for (const page_t& page : pages) {
        width = std::max(width, page.width);
        height = std::max(height, page.height);
    }
    frame.set_format(width, height, 15);

    // Bottom first; a page shown alone is the bottom layer, drawn opaque.
    unsigned layers[2], count = 0;
    for (const unsigned page : {front_page ^ 1u, unsigned(front_page)})
        if (page_enable >> page & 1)
            layers[count++] = page;
    if (count == 0)
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0);
    for (unsigned i = 0; i < count; i++)
        draw_layer(frame, layers[i], i == 1);
    return true;
}

void fmtowns_video_t::draw_layer(video_frame_t& frame, unsigned p, bool top) const
{
    const page_t& page = pages[p];
    // The width, height and line length are divisors below.
    if (page.width == 0 || page.height == 0 || page.line_bytes == 0)
        return;
    // Whole-number scaling: a 320-pixel page in a 640 or 720 frame is doubled, while a 360-pixel
    // page in a 640 frame stays single.
    const unsigned factor = frame.width / page.width == 1 ? 1 : 2;
    // Rows follow the same rule: 240 in a 480-row frame are drawn twice, 256 only once.
    const unsigned repeat = frame.height / page.height;

    std::array<uint16_t, 256> lookup{};
    // Converts the palette once per layer instead of once per pixel. 16-bit pages have no palette,
    // and their depth would run this loop far past the 256 entries.
    if (page.bpp != 16)
        for (unsigned i = 0; i < (1u << page.bpp); i++)
            lookup[i] = top && i == 0 ? transparent : palette_colour(page.palette[i]);

    const uint32_t line = page.line_bytes;
    // The remainder drops whole rows and keeps the start within the line, as row_bytes_t needs:
    // register 108h is 1,056 bytes, which leaves 32 in a 1,024-byte line.
    const uint32_t start = crtc[p ? 0x15 : 0x11] * 4u % line;
    std::array<uint16_t, widest_mode> row;
    for (unsigned y = 0; y < page.height; y++) {
        row_bytes_t bytes(vram.data(), p * page_size + y * line, line, start);
        switch (page.bpp) {
        case 16:
            for (unsigned x = 0; x < page.width; x++) {
                // Read in a statement of its own, because C++ does not fix the order in which two
                // next() calls within one expression would run.
                const uint8_t low = bytes.next();
                const uint16_t pixel = uint16_t(low | bytes.next() << 8);
                row[x] = top && !(pixel & 0x8000) ? transparent : pixel_colour(pixel);
            }
            break;
        case 8:
            for (unsigned x = 0; x < page.width; x++)
                row[x] = lookup[bytes.next()];
            break;
        default:
            // The low nibble is the left pixel of a pair. The bound admits full pairs only, so the
            // second store stays inside the width.
            for (unsigned x = 0; x + 1 < page.width; x += 2) {
                const uint8_t pair = bytes.next();
                row[x] = lookup[pair & 0x0F];
                row[x + 1] = lookup[pair >> 4];
            }
        }
        for (unsigned r = 0; r < repeat; r++) {
            uint16_t* out = frame_row(frame, y * repeat + r);
            for (unsigned x = 0; x < page.width; x++) {
                // Skipping the store leaves the pixel of the layer below in place, which is why
                // the back page has to be drawn first.
                if (row[x] == transparent)
                    continue;
                if (factor == 1) {
                    out[x] = row[x];
                } else {
                    out[2 * x] = row[x];
                    out[2 * x + 1] = row[x];
                }
            }
        }
    }
}
