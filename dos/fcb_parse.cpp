// AH=29h: a file name from a command line into the name fields of an FCB.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "fs/filesystem_collection.h"
#include "board/system.h"

#include <cstring>

using namespace dos_registers;

namespace {

// Splits one command-line word into drive, name and extension as an FCB stores them, blank-padded
// to 8 and 3. The scan runs over a copy of the guest's text and builds the 11 bytes locally; guest
// memory is written after the drive has been accepted, so an invalid drive changes nothing but AL.
bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
bool is_separator(uint8_t c) { return c && std::strchr(":.;,=+", c); }
bool is_terminator(uint8_t c) { return c < 0x20 || c >= 0x80 || (c && std::strchr(":;,=+/\"[]<>| ", c)); }

} // namespace

bool dos_t::int21_29_parse_filename(i386::i386_t& cpu)
{
    zul::string_t<char> text;
    // A text without its zero is parsed from the 64 KiB it may span; the
    // parse stops at its first terminator anyway.
    read_guest_string(segment(cpu, i386::DS), word(cpu, i386::ESI), 0, text);
    // Reads past the end give zero, which is no blank or separator, so the scan can look one byte
    // ahead at any point.
    auto at = [&text](size_t p) { return p < text.size() ? uint8_t(text[p]) : uint8_t(0); };
    const uint8_t flags = low(cpu, i386::EAX);
    size_t p = 0;
    while (is_blank(at(p)))
        ++p;
    if ((flags & 1) && is_separator(at(p)))
        ++p;
    int drive = -1;
    if (at(p + 1) == ':') {
        uint8_t letter = at(p);
        if (letter >= 'a' && letter <= 'z')
            letter = uint8_t(letter - 'a' + 'A');
        // Bit 0 of the mask is A:, so "c:" tests bit 2 and is stored as drive 3.
        if (letter < 'A' || letter > 'Z' || !(drives().drive_mask() >> (letter - 'A') & 1)) {
            set_low(cpu, i386::EAX, 0xFF);
            return false;
        }
        drive = letter - 'A' + 1;
        p += 2;
    }
    uint8_t field[11];
    std::memset(field, ' ', sizeof field);
    unsigned k = 0;
    for (; p < text.size() && !is_terminator(at(p)); ++p) {
        const uint8_t c = at(p);
        if (c == '.') {
            std::memset(field + 8, ' ', 3);
            k = 8;
        } else if (c == '*' && k <= 10) {
            std::memset(field + k, '?', 11 - k);
            k = 11;
        } else if (k <= 10) {
            field[k++] = c;
        }
    }
    const uint32_t base = segment(cpu, i386::ES) * 16u;
    const uint16_t fcb = word(cpu, i386::EDI);
    // Flag bit 1 keeps the FCB's drive byte when the text names none; bits 2 and 3 do the same
    // below for a blank name and extension.
    if (drive >= 0)
        poke8(base + fcb, uint8_t(drive));
    else if (!(flags & 2))
        poke8(base + fcb, 0);
    if (!((flags & 4) && field[0] == ' '))
        for (unsigned n = 0; n < 8; ++n)
            poke8(base + uint16_t(fcb + 1 + n), field[n]);
    if (!((flags & 8) && field[8] == ' '))
        for (unsigned n = 8; n < 11; ++n)
            poke8(base + uint16_t(fcb + 1 + n), field[n]);
    set_low(cpu, i386::EAX, std::memchr(field, '?', sizeof field) ? 0x01 : 0x00);
    // SI ends on the terminator, so the caller can parse the next name from there.
    set_word(cpu, i386::ESI, uint16_t(word(cpu, i386::ESI) + p));
    return true;
}
