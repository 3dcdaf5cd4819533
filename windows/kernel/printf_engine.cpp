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
#include "board/system.h"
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

struct directive_t {
    bool left = false, plus = false, zero = false;
    int32_t width = 0;
    // -1: none.
    int32_t precision = -1;
};

class formatter_t {
public:
    explicit formatter_t(system_t& machine) : machine(machine) {}

    void append(char16_t unit)
    {
        room_for(1);
        text.push_back(unit);
    }

    // The sign comes before the fill, whether zeros or spaces; a precision
    // cancels the zero flag and gives at least that many digits.
    void integer(const directive_t& directive, char16_t sign, uint32_t magnitude, uint32_t base)
    {
        char16_t digits[32];
        size_t count = 0;
        do {
            digits[count++] = u"0123456789abcdef"[magnitude % base];
            magnitude /= base;
        } while (magnitude);
        const int64_t zeros = directive.precision == -1 ? 0 : int64_t(directive.precision) - int64_t(count);
        const bool zero_fill = directive.zero && directive.precision == -1;
        const int64_t fill =
            int64_t(directive.width) - std::max<int64_t>(zeros, 0) - int64_t(count) - (sign ? 1 : 0);
        if (sign)
            append(sign);
        if (!directive.left)
            this->fill(fill, zero_fill ? u'0' : u' ');
        this->fill(zeros, u'0');
        while (count > 0)
            append(digits[--count]);
        if (directive.left)
            this->fill(fill, u' ');
    }

    void character(const directive_t& directive, char16_t unit)
    {
        const int64_t fill = int64_t(std::max(directive.width, 1)) - 1;
        if (!directive.left)
            this->fill(fill, u' ');
        append(unit);
        if (directive.left)
            this->fill(fill, u' ');
    }

    // A negative precision drops units from the end; the zero flag holds
    // with a precision too.
    void string(const directive_t& directive, const zul::string_t<char16_t>& string)
    {
        int64_t kept = int64_t(string.size());
        if (directive.precision != -1 && directive.precision < kept)
            kept = directive.precision >= 0 ? directive.precision : std::max<int64_t>(kept + directive.precision, 0);
        const int64_t fill = int64_t(directive.width) - kept;
        if (!directive.left)
            this->fill(fill, directive.zero ? u'0' : u' ');
        room_for(uint64_t(kept));
        text.append(string.data(), size_t(kept));
        if (directive.left)
            this->fill(fill, u' ');
    }

    zul::string_t<char16_t> text;

private:
    void fill(int64_t count, char16_t unit)
    {
        if (count <= 0)
            return;
        room_for(uint64_t(count));
        text.append(size_t(count), unit);
    }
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
    log(log_api, "   Format: %ls\n", format);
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

        directive_t directive;
        for (;; ++k) {
            const char16_t flag = peek();
            if (flag == u'+')
                directive.plus = true;
            else if (flag == u'-')
                directive.left = true;
            else if (flag == u'0')
                directive.zero = true;
            else if (flag != u' ' && flag != u'#')
                break;
        }
        if (peek() == u'*') {
            ++k;
            directive.width = star();
        } else {
            directive.width = number();
        }
        if (peek() == u'.') {
            ++k;
            if (peek() == u'*') {
                ++k;
                directive.precision = star();
            } else {
                directive.precision = number();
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
        case u'i': {
            const int32_t number = narrow ? int32_t(int16_t(value)) : int32_t(value);
            const char16_t sign = number < 0 ? u'-' : directive.plus ? u'+' : 0;
            out.integer(directive, sign, number < 0 ? 0u - uint32_t(number) : uint32_t(number), 10);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
            out.integer(directive, 0, narrow ? value & 0xFFFF : value, conversion == u'u' ? 10 : 16);
            break;
        case u'c':
            // An 8-bit format's character is a Windows-1252 byte, so that the
            // writer gives back the byte the guest passed.
            out.character(directive, wide ? char16_t(value) : cp1252_to_unicode(uint8_t(value)));
            break;
        case u's': {
            uint32_t pointer = value;
            if constexpr (bits == 16) {
                // A far pointer: offset and selector, from two slots, or
                // both halves of the 4-byte slot of %ls.
                const uint32_t offset = long_slot ? value & 0xFFFF : value;
                const uint32_t selector = long_slot ? value >> 16 : slot(false);
                pointer = selector == 0 ? offset : selector_base(uint16_t(selector)) + offset;
            }
            out.string(directive, length == u'l' ? get_ustring<true>(pointer, -1) : get_ustring<false>(pointer, -1));
            break;
        }
        default:
            machine->fatal_error("Unsupported sprintf character\n");
        }
    }
    log(log_api, "   Result = '%ls'\n", out.text);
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
