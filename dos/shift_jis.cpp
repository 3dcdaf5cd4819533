/*
 * Converts file names between Shift_JIS and UTF-8 with a single table of code points. Decoding
 * turns one byte or a lead and trail pair into a table index; encoding decodes each UTF-8 sequence
 * and looks the code point up in an inverse map. That map is derived from the same table on first
 * use and then kept.
 */
#include "dos/shift_jis.h"

#include "lib/utf.h"

#include <unordered_map>

namespace {

bool is_lead(uint8_t byte) { return (byte >= 0x80 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF); }

// Code point to its bytes (one, or lead << 8 | trail), the first code of the
// table for a character that has several; the backslash is the byte 5Ch.
const std::unordered_map<uint32_t, uint16_t>& inverse_table()
{
    static const std::unordered_map<uint32_t, uint16_t> inverse = [] {
        std::unordered_map<uint32_t, uint16_t> built;
        for (uint32_t index = 0; index < shift_jis_table_size; ++index) {
            uint16_t code;
            if (index < 0x100) {
                if (is_lead(uint8_t(index)))
                    continue;
                code = uint16_t(index);
            } else if (index < 0x2100) {
                // Undoes the index layout: index 240h is 140h past the start of this range, which
                // gives lead 81h and trail 40h, so the code is 8140h.
                code = uint16_t((0x80 | ((index - 0x100) >> 8)) << 8 | (index & 0xFF));
            } else {
                code = uint16_t((0xE0 | ((index - 0x2100) >> 8)) << 8 | (index & 0xFF));
            }
            // Trail bytes start at 40h, so lower slots are no real codes and must not enter the
            // map.
            if (index >= 0x100 && (code & 0xFF) < 0x40)
                continue;
            built.emplace(shift_jis_table[index], code);
        }
        // These assignments replace whatever the loop stored. Undefined slots hold U+0020, so
        // without the second one a space could map to an undefined code.
        built['\\'] = '\\';
        built[' '] = ' ';
        return built;
    }();
    return inverse;
}

} // namespace

zul::string_t<char> shift_jis_to_utf8(const zul::string_t<char>& text)
{
    zul::string_t<char> utf8;
    for (size_t at = 0; at < text.size(); ++at) {
        const uint8_t byte = uint8_t(text[at]);
        if (byte == 0x5C) {
            utf8 += '\\';
            continue;
        }
        uint32_t index = byte;
        if (is_lead(byte)) {
            // A lead byte at the very end of the text is looked up with a trail of 0 instead of
            // reading past the end.
            const uint8_t trail = at + 1 < text.size() ? uint8_t(text[++at]) : 0;
            index = byte < 0xA0 ? 0x100 + ((byte & 0x1Fu) << 8 | trail) : 0x2100 + ((byte & 0x0Fu) << 8 | trail);
        }
        zul::append_utf8(utf8, shift_jis_table[index]);
    }
    return utf8;
}

zul::string_t<char> utf8_to_shift_jis(const zul::string_t<char>& text)
{
    const auto& inverse = inverse_table();
    zul::string_t<char> bytes;
    for (size_t at = 0; at < text.size();) {
        const uint8_t first = uint8_t(text[at]);
        const unsigned length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        // The mask keeps the payload bits of the first byte, 0Fh for a length of 3: E3 81 82
        // becomes 3042h. A sequence cut off by the end of the text is looked up with the bits it
        // has.
        uint32_t code = length == 1 ? first : first & (0x7F >> length);
        for (unsigned k = 1; k < length && at + k < text.size(); ++k)
            code = code << 6 | (uint8_t(text[at + k]) & 0x3F);
        at += length;
        const auto found = inverse.find(code);
        if (found == inverse.end()) {
            bytes += '?';
        } else if (found->second > 0xFF) {
            bytes += char(found->second >> 8);
            bytes += char(found->second & 0xFF);
        } else {
            bytes += char(found->second);
        }
    }
    return bytes;
}
