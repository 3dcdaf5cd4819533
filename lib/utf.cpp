/*
 * Converts text between UTF-8 and UTF-16, and reads or appends single code points. `utf16_to_utf8`
 * joins units into code points and hands them to `append_utf8`. `utf8_to_utf16` has a decoding
 * loop of its own, because it drops broken sequences where `decode_utf8` reports them to its
 * caller.
 */
#include "lib/utf.h"

namespace zul {

namespace {

constexpr uint32_t replacement = 0xFFFD;

bool is_high_surrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

uint32_t decode_utf8(const char*& text)
{
    // A NUL read as the lead is itself consumed, so after a result of 0 `text` may already stand
    // past the terminator.
    uint32_t lead = static_cast<unsigned char>(*text++);
    if (lead < 0x80)
        return lead;
    int follow;
    if ((lead & 0xE0) == 0xC0)
        follow = 1;
    else if ((lead & 0xF0) == 0xE0)
        follow = 2;
    else if ((lead & 0xF8) == 0xF0)
        follow = 3;
    else
        return 0xFFFFFFFF;
    // The mask keeps the lead's payload: 1Fh, 0Fh or 07h for one, two or three following bytes. E2
    // 82 AC starts with 2, grows to 82h and ends as 20ACh.
    uint32_t c = lead & (0x3Fu >> follow);
    for (int i = 0; i < follow; ++i) {
        uint32_t next = static_cast<unsigned char>(*text);
        if (next == 0)
            return 0;
        ++text;
        if ((next & 0xC0) != 0x80)
            return 0xFFFFFFFF;
        c = c << 6 | (next & 0x3F);
    }
    return c;
}

void append_utf8(string_t<char>& text, uint32_t code_point)
{
    uint32_t c = code_point > 0x10FFFF ? replacement : code_point;
    if (c < 0x80) {
        text.push_back(char(c));
    } else if (c < 0x800) {
        char bytes[] = {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        text.append(bytes, 2);
    } else if (c < 0x10000) {
        char bytes[] = {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
        text.append(bytes, 3);
    } else {
        char bytes[] = {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
                        char(0x80 | (c & 0x3F))};
        text.append(bytes, 4);
    }
}

void utf16_to_utf8(string_t<char>& utf8, const char16_t* utf16)
{
    utf8.clear();
    for (const char16_t* at = utf16; *at;) {
        uint32_t unit = *at++;
        if (is_high_surrogate(unit)) {
            uint32_t low = *at;
            // Tested before `at` moves on, so that the loop never steps over the terminating 0.
            if (low == 0)
                return;
            ++at;
            // D83Dh and DE00h give F400h + 200h + 10000h = 1F600h.
            if (is_low_surrogate(low))
                append_utf8(utf8, ((unit & 0x3FF) << 10) + (low & 0x3FF) + 0x10000);
        } else if (!is_low_surrogate(unit)) {
            append_utf8(utf8, unit);
        }
    }
}

void utf16_to_utf8(string_t<char>& utf8, const string_t<char16_t>& utf16)
{
    utf16_to_utf8(utf8, utf16.c_str());
}

void utf8_to_utf16(string_t<char16_t>& utf16, const char* utf8)
{
    const auto* at = reinterpret_cast<const unsigned char*>(utf8);
    while (*at) {
        uint32_t lead = *at++;
        uint32_t c;
        if (lead < 0x80) {
            c = lead;
        } else if (lead < 0xC0 || lead >= 0xF8) {
            continue; // a continuation byte without a lead, or no lead at all
        } else {
            int follow = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
            c = lead & (0x3Fu >> follow);
            bool broken = false;
            for (int i = 0; i < follow; ++i) {
                uint32_t next = *at;
                if (next == 0)
                    return;
                // The byte that breaks a sequence is consumed with it: C3 41 42 yields only 42h.
                ++at;
                if ((next & 0xC0) != 0x80) {
                    broken = true;
                    break;
                }
                c = c << 6 | (next & 0x3F);
            }
            if (broken)
                continue;
        }
        // A plain NUL ends the outer loop, so only an over-long form such as C0 80 gives 0 here.
        if (c == 0)
            return;
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = replacement;
        if (c < 0x10000) {
            utf16.push_back(char16_t(c));
        } else {
            // 1F600h less 10000h is F600h, which splits into D83Dh and DE00h.
            utf16.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            utf16.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
}

} // namespace zul
