// msvcrt.dll's sscanf: decimal integers only, as the guests use it.
//
// Where it differs from C: no end-of-input result (0 where C gives EOF), %u
// takes no sign, %0d stores 0, and only space, tab and line feed are white
// space in the format.

#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"
#include "windows/core/cp1252.h"
#include "windows/kernel/guest_bytes.h"

namespace windows {

namespace {

// The C locale's white space.
bool is_space(uint8_t byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }
bool is_digit(uint32_t unit) { return unit >= '0' && unit <= '9'; }

} // namespace

uint32_t windows_process_t::sscanf(uint32_t buffer, uint32_t format_address)
{
    const zul::string_t<char16_t> format = get_ustring<false>(format_address, -1);
    log(log_api, "   Format: %ls\n", format);
    // Read for the trace alone, so only when the trace is on.
    if (log_api->level >= 2)
        log(log_api, "   String: %ls\n", get_ustring<false>(buffer, -1));
    if (format.empty())
        return 0;
    guest_bytes_t memory(*cpu);
    uint32_t position = buffer;
    uint32_t arguments = cpu->regs[i386::ESP] + 12;
    uint32_t stored = 0;
    bool failed = false;
    size_t f = 0;
    const auto unit = [&] { return f < format.size() ? format[f] : char16_t(0); };

    for (;;) {
        uint8_t c = memory.read8(position);
        if (c == 0)
            return stored;
        const char16_t u = format[f];
        if (u == u' ' || u == u'\t' || u == u'\n') {
            // One format blank takes a whole run of input white space, a
            // byte per pass.
            if (is_space(c))
                ++position;
            else
                ++f;
        } else if (u != u'%') {
            ++f;
            ++position;
            // Through the same table as the format, so that a byte 80h-9Fh
            // matches itself.
            if (u != cp1252_to_unicode(c))
                failed = true;
        } else {
            ++f;
            const bool suppress = unit() == u'*';
            if (suppress)
                ++f;
            int64_t width = 1000;
            if (is_digit(unit())) {
                uint32_t digits = 0;
                while (is_digit(unit()))
                    digits = digits * 10 + (format[f++] - u'0');
                width = int32_t(digits);
            }
            char16_t length = 0;
            if (unit() == u'h' || unit() == u'l')
                length = format[f++];
            const char16_t conversion = unit();
            if (conversion != u'd' && conversion != u'u')
                machine->fatal_error("Unsupported sscanf character\n");
            while (is_space(c))
                c = memory.read8(++position);
            bool negative = false;
            if (conversion == u'd' && (c == '+' || c == '-')) {
                negative = c == '-';
                c = memory.read8(++position);
                --width;
            }
            if (!is_digit(c)) {
                failed = true;
            } else {
                uint32_t value = 0;
                for (; width > 0 && is_digit(c); --width) {
                    value = value * 10 + (c - '0');
                    c = memory.read8(++position);
                }
                if (negative)
                    value = 0u - value;
                if (!suppress) {
                    const uint32_t destination = memory.read<32>(arguments);
                    if (length == u'h')
                        memory.write<16>(destination, value & 0xFFFF);
                    else
                        memory.write<32>(destination, value);
                    if (conversion == u'd')
                        log(log_api, "   Parsed %%d = %d\n", int32_t(value));
                    else
                        log(log_api, "   Parsed %%u = %u\n", value);
                    arguments += 4;
                    ++stored;
                }
            }
            ++f;
        }
        if (f >= format.size() || failed)
            return stored;
    }
}

} // namespace windows
