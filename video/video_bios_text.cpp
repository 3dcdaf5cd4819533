// Cursor, page, scroll, character and teletype services.

#include "video/video_bios.h"

#include "board/bios.h"
#include "board/system.h"
#include "video/video_bios_access.h"

#include <algorithm>

using namespace video_bios_access;

// CH is the first and CL the last scan line. The copy at 60h is what get_cursor later returns, so
// it must change together with the CRTC registers.
void video_bios_t::set_cursor_shape(i386::i386_t& cpu)
{
    bios.bda_write16(0x60, word(cpu, i386::ECX));
    crtc_write(cpu, 0x0A, high(cpu, i386::ECX));
    crtc_write(cpu, 0x0B, low(cpu, i386::ECX));
}

// The position is stored for the page in BH, two bytes per page from 50h, so page 2 lands at 54h.
// The hardware cursor moves only when that page is the one on display.
void video_bios_t::set_cursor_position(i386::i386_t& cpu)
{
    const uint8_t page = high(cpu, i386::EBX) & 7;
    bios.bda_write16(0x50 + 2u * page, word(cpu, i386::EDX));
    if (page == bios.bda_read8(0x62))
        program_cursor(cpu, high(cpu, i386::EDX), low(cpu, i386::EDX));
}

// The shape in CX is common to the pages, while DX is the position stored for the page in BH.
void video_bios_t::get_cursor(i386::i386_t& cpu)
{
    set_word(cpu, i386::ECX, bios.bda_read16(0x60));
    set_word(cpu, i386::EDX, cursor_of(high(cpu, i386::EBX)));
}

void video_bios_t::select_page(i386::i386_t& cpu)
{
    const uint8_t al = low(cpu, i386::EAX);
    if (kind == video_bios_kind::tandy && (al & 0x80))
        machine.fatal_error("PCjr special active page command issued\n");
    // Graphics modes ignore the request, leaving the stored page and start address unchanged.
    if (!text_mode())
        return;
    const uint8_t page = al & 7;
    bios.bda_write8(0x62, page);
    // 4Ch holds the page size in bytes, but the CRTC counts two-byte cells, hence the halving
    // below. With a size of 1000h, page 1 starts at byte 1000h and the CRTC gets 0800h: 08h in
    // register 0Ch, 00h in 0Dh.
    const uint16_t start = uint16_t(page * bios.bda_read16(0x4C));
    bios.bda_write16(0x4E, start);
    crtc_write(cpu, 0x0C, uint8_t(start / 2 >> 8));
    crtc_write(cpu, 0x0D, uint8_t(start / 2));
}

void video_bios_t::scroll(i386::i386_t& cpu, bool down)
{
    const int count = low(cpu, i386::EAX);
    // The sign carries the direction from here on: positive moves the contents down, negative up.
    const int lines = down ? count : -count;
    const uint8_t top = high(cpu, i386::ECX), left = low(cpu, i386::ECX);
    const uint8_t bottom = high(cpu, i386::EDX), right = low(cpu, i386::EDX);
    if (text_mode())
        scroll_text(cpu, left, top, right, bottom, high(cpu, i386::EBX), lines);
    else
        scroll_graphics(cpu, left, top, right, bottom, lines);
}

void video_bios_t::scroll_text(i386::i386_t& cpu, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                               uint8_t attribute, int lines)
{
    // An inverted window, or one that starts off the screen, does nothing. This also keeps the
    // cell count below from going negative.
    if (left > right || top > bottom || columns() <= left || last_row() < top)
        return;
    const int last = std::min(bottom, last_row());
    // The right edge is clipped to the screen: on 80 columns, a window from 70 to 90 covers 79 -
    // 70 + 1 = 10 cells.
    const uint32_t count = std::min<uint32_t>(right, columns() - 1) - left + 1;
    // Scrolling works on the displayed page, whose byte offset select_page keeps at 4Eh.
    const uint32_t page = info.base + bios.bda_read16(0x4E);
    const auto row_address = [&](int row) { return page + 2 * (row * columns() + left); };
    const uint16_t blank = uint16_t(attribute << 8 | 0x20);
    // The helper chooses the rows; a row without a source is filled with spaces in the given
    // attribute.
    for_each_scrolled_row(top, last, lines, [&](int row, int source, bool copy) {
        const uint32_t destination = row_address(row);
        if (copy) {
            const uint32_t from = row_address(source);
            for (uint32_t i = 0; i < count; ++i)
                write<16>(cpu, destination + 2 * i, read<16>(cpu, from + 2 * i));
        } else {
            for (uint32_t i = 0; i < count; ++i)
                write<16>(cpu, destination + 2 * i, blank);
        }
    });
}

void video_bios_t::read_character(i386::i386_t& cpu)
{
    if (!text_mode()) {
        set_low(cpu, i386::EAX, 0x00);
        return;
    }
    const uint16_t cursor = cursor_of(high(cpu, i386::EBX));
    set_word(cpu, i386::EAX, uint16_t(read<16>(cpu, text_cell(uint8_t(cursor >> 8), uint8_t(cursor)))));
}

void video_bios_t::write_characters(i386::i386_t& cpu, bool with_attribute)
{
    const uint16_t cursor = cursor_of(high(cpu, i386::EBX));
    unsigned row = cursor >> 8, column = cursor & 0xFF;
    // A count of 0 still writes one character.
    const uint32_t count = std::max<uint16_t>(word(cpu, i386::ECX), 1);
    const uint8_t character = low(cpu, i386::EAX);
    // Writing stops after the last row instead of scrolling, and the stored cursor position is not
    // changed.
    for (uint32_t i = 0; i < count && row <= last_row(); ++i) {
        if (text_mode()) {
            const uint32_t cell = text_cell(uint8_t(row), uint8_t(column));
            // Without an attribute only the character byte is written, so the cell keeps its
            // colours.
            if (with_attribute)
                write<16>(cpu, cell, uint32_t{low(cpu, i386::EBX)} << 8 | character);
            else
                write<8>(cpu, cell, character);
        }
        if (++column >= columns()) {
            column = 0;
            ++row;
        }
    }
}

void video_bios_t::teletype(i386::i386_t& cpu)
{
    // Output goes to the page on display; BH is not consulted.
    const uint8_t page = bios.bda_read8(0x62) & 7;
    const uint16_t cursor = cursor_of(page);
    uint8_t row = uint8_t(cursor >> 8), column = uint8_t(cursor);
    // On the last row the screen scrolls up by one line and the row stays put; above it only the
    // row advances. The column is left to the caller.
    const auto new_line = [&] {
        if (row < last_row())
            ++row;
        else if (text_mode())
            scroll_text(cpu, 0, 0, uint8_t(columns() - 1), last_row(), 0x07, -1);
        else
            scroll_graphics(cpu, 0, 0, uint8_t(columns() - 1), last_row(), -1);
    };
    switch (const uint8_t character = low(cpu, i386::EAX)) {
    case 0x07: break;
    case 0x08:
        // Backspace stops at column 0 and erases nothing.
        if (column)
            --column;
        break;
    case 0x0D: column = 0; break;
    case 0x0A: new_line(); break;
    default:
        if (text_mode())
            write<16>(cpu, text_cell(row, column), 0x0700u | character);
        // The wrap happens as soon as the last column is filled. With 80 columns and last row 24,
        // a character at column 79 of row 24 scrolls the screen and leaves the cursor at row 24,
        // column 0.
        if (++column >= columns()) {
            column = 0;
            new_line();
        }
    }
    // The stored position and the hardware cursor are updated together, also after control
    // characters, because the next call starts from the stored one.
    bios.bda_write16(0x50 + 2u * page, uint16_t(row << 8 | column));
    program_cursor(cpu, row, column);
}
