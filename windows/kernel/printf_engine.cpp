// The formatting engine behind sprintf, vsprintf, wsprintfA, wvsprintfA and
// USER.EXE's _WSPRINTF, with the two msvcrt.dll bodies.
//
// What Windows' own engine does, and so what the guests were written
// against, differs from C in places: %X gives lower-case digits, the space
// and '#' flags do nothing, the sign comes before a space fill ("%5d" of -42
// is "-  42"), a negative width does not left-align, "%05s" pads with zeros
// and a negative %s precision drops units from the end.

#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "machine/system.h"
#include "windows/core/cp1252.h"
#include "windows/core/ldt.h"
#include "windows/kernel/guest_bytes.h"

#include <algorithm>

namespace windows {

namespace {

// The text may hold at most this many units: a width of 7FFFFFFFh must end
// the run, not allocate.
constexpr size_t output_cap = size_t(16) << 20;

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

class formatter_t {
public:
    explicit formatter_t(system_t& machine) : machine(machine) {}

    void append(char16_t unit)
    {
        room_for(1);
        text.push_back(unit);
    }
    void append(const char16_t* units, size_t count)
    {
        room_for(count);
        text.append(units, count);
    }
    void fill(int64_t count, char16_t unit)
    {
        if (count <= 0)
            return;
        room_for(uint64_t(count));
        text.append(size_t(count), unit);
    }

    zul::string_t<char16_t> text;

private:
    void room_for(uint64_t count)
    {
        if (count > output_cap - text.size())
            machine.fatal_error("sprintf output too long\n");
    }

    system_t& machine;
};

} // namespace

template <bool wide, unsigned bits>
zul::string_t<char16_t> windows_process_t::printf_core(uint32_t, uint32_t format_address, uint32_t arguments)
{
    static_assert(bits == 16 || bits == 32);
    const zul::string_t<char16_t> format = get_ustring<wide>(format_address, -1);
    guest_bytes_t memory(*cpu);
    formatter_t out(*machine);

    const auto slot = [&](bool four_bytes) {
        const uint32_t value = four_bytes ? memory.read<32>(arguments) : memory.read<16>(arguments);
        arguments += four_bytes ? 4 : 2;
        return value;
    };
    // A '*' slot: signed with 32-bit slots, 0-65535 with 16-bit ones.
    const auto star = [&] { return bits == 32 ? int32_t(slot(true)) : int32_t(slot(false)); };

    size_t k = 0;
    // The format's end reads as a zero unit, so a directive cut short stops
    // at the conversion step and the scan never passes the terminator.
    const auto peek = [&] { return k < format.size() ? format[k] : char16_t(0); };
    const auto number = [&] {
        uint32_t value = 0;
        while (is_digit(peek()))
            value = value * 10 + (format[k++] - u'0');
        return int32_t(value);
    };

    while (k < format.size()) {
        const char16_t unit = format[k++];
        if (unit != u'%') {
            out.append(unit);
            continue;
        }
        if (peek() == u'%') {
            ++k;
            out.append(u'%');
            continue;
        }

        bool left = false, plus = false, zero = false;
        for (;; ++k) {
            const char16_t flag = peek();
            if (flag == u'+')
                plus = true;
            else if (flag == u'-')
                left = true;
            else if (flag == u'0')
                zero = true;
            else if (flag != u' ' && flag != u'#')
                break;
        }
        int32_t width = 0;
        if (peek() == u'*') {
            ++k;
            width = star();
        } else {
            width = number();
        }
        int32_t precision = -1;
        if (peek() == u'.') {
            ++k;
            if (peek() == u'*') {
                ++k;
                precision = star();
            } else {
                precision = number();
            }
        }
        char16_t length = 0;
        if (peek() == u'h' || peek() == u'l')
            length = format[k++];

        // The slot is taken before the conversion is known, whatever it is.
        const bool long_slot = bits == 32 || length == u'l';
        const uint32_t value = slot(long_slot);
        // The 16-bit instance is narrow unless 'l'; the others only with 'h'.
        const bool narrow = bits == 16 ? length != u'l' : length == u'h';
        const char16_t conversion = peek();
        ++k;

        switch (conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            const bool is_signed = conversion == u'd' || conversion == u'i';
            const int32_t signed_value = narrow ? int32_t(int16_t(value)) : int32_t(value);
            const uint32_t unsigned_value = narrow ? (value & 0xFFFF) : value;
            const bool negative = is_signed && signed_value < 0;
            uint32_t magnitude = is_signed ? (negative ? 0u - uint32_t(signed_value) : uint32_t(signed_value))
                                           : unsigned_value;
            const uint32_t base = conversion == u'x' || conversion == u'X' ? 16 : 10;
            char16_t digits[32];
            size_t count = 0;
            do {
                digits[count++] = u"0123456789abcdef"[magnitude % base];
                magnitude /= base;
            } while (magnitude);
            int64_t zeros = 0;
            if (precision != -1) {
                zeros = int64_t(precision) - int64_t(count);
                zero = false;
            }
            const char16_t prefix = negative ? u'-' : is_signed && plus ? u'+' : 0;
            const int64_t shown = std::max<int64_t>(zeros, 0) + int64_t(count);
            const int64_t fill = int64_t(width) - shown - (prefix ? 1 : 0);
            if (prefix)
                out.append(prefix);
            if (!left)
                out.fill(fill, zero ? u'0' : u' ');
            out.fill(zeros, u'0');
            for (size_t d = count; d-- > 0;)
                out.append(digits[d]);
            if (left)
                out.fill(fill, u' ');
            break;
        }
        case u'c': {
            // An 8-bit format's character is a Windows-1252 byte, so that the
            // writer gives back the byte the guest passed.
            const char16_t character = wide ? char16_t(value) : cp1252_to_unicode(uint8_t(value));
            const int64_t fill = int64_t(std::max(width, 1)) - 1;
            if (!left)
                out.fill(fill, u' ');
            out.append(character);
            if (left)
                out.fill(fill, u' ');
            break;
        }
        case u's': {
            uint32_t pointer = value;
            if constexpr (bits == 16) {
                // A far pointer: offset and selector, from two slots, or
                // both halves of the 4-byte slot of %ls.
                const uint32_t offset = long_slot ? value & 0xFFFF : value;
                const uint32_t selector = long_slot ? value >> 16 : slot(false);
                pointer = selector == 0 ? offset : selector_base(uint16_t(selector)) + offset;
            }
            const zul::string_t<char16_t> string =
                length == u'l' ? get_ustring<true>(pointer, -1) : get_ustring<false>(pointer, -1);
            int64_t kept = int64_t(string.size());
            if (precision != -1 && precision < kept)
                kept = precision >= 0 ? precision : std::max<int64_t>(kept + int64_t(precision), 0);
            const int64_t fill = int64_t(width) - kept;
            if (!left)
                out.fill(fill, zero ? u'0' : u' ');
            out.append(string.data(), size_t(kept));
            if (left)
                out.fill(fill, u' ');
            break;
        }
        default:
            machine->fatal_error("Unsupported sprintf character\n");
        }
    }
    return std::move(out.text);
}

uint32_t windows_process_t::selector_base(uint16_t selector) const
{
    if (!descriptor_tables)
        return 0;
    const uint8_t* descriptor = descriptor_tables + (selector & 0xFFF8) + ((selector & 4) ? ldt_t::table_offset : 0);
    return uint32_t(descriptor[2]) | uint32_t(descriptor[3]) << 8 | uint32_t(descriptor[4]) << 16 |
        uint32_t(descriptor[7]) << 24;
}

uint32_t windows_process_t::sprintf(uint32_t buffer, uint32_t format)
{
    return vsprintf(buffer, format, cpu->regs[i386::ESP] + 12);
}

uint32_t windows_process_t::vsprintf(uint32_t buffer, uint32_t format, uint32_t arguments)
{
    const zul::string_t<char16_t> text = printf_core<false, 32>(buffer, format, arguments);
    return put_ustring<false>(buffer, uint32_t(text.size() + 1), text);
}

template zul::string_t<char16_t> windows_process_t::printf_core<false, 32>(uint32_t, uint32_t, uint32_t);
template zul::string_t<char16_t> windows_process_t::printf_core<false, 16>(uint32_t, uint32_t, uint32_t);
template zul::string_t<char16_t> windows_process_t::printf_core<true, 32>(uint32_t, uint32_t, uint32_t);

} // namespace windows
