// msvcrt.dll's string routines on guest memory, a byte (wcsncat: a unit) at
// a time, so that a bad pointer faults exactly where C's routine would,
// with the bytes before it done. Comparisons give exactly -1, 0 or 1, and
// case is the C locale's: only A-Z and a-z.

#include "windows/core/windows_process.h"

#include "windows/core/heap.h"
#include "windows/core/thread.h"
#include "windows/kernel/guest_bytes.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr uint8_t fold(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? uint8_t(byte + ('a' - 'A')) : byte; }
constexpr uint32_t order(uint32_t a, uint32_t b) { return a == b ? 0 : a < b ? 0xFFFFFFFF : 1; }

template <unsigned bits>
uint32_t read_unit(guest_bytes_t& memory, uint32_t address)
{
    if constexpr (bits == 8)
        return memory.read8(address);
    else
        return memory.read<bits>(address);
}

template <unsigned bits>
void write_unit(guest_bytes_t& memory, uint32_t address, uint32_t value)
{
    if constexpr (bits == 8)
        memory.write8(address, uint8_t(value));
    else
        memory.write<bits>(address, value);
}

template <unsigned bits>
uint32_t end_of(guest_bytes_t& memory, uint32_t s)
{
    if constexpr (bits == 8) {
        // A page at a time where the page can be had whole.
        for (guest_bytes_t::run_t run; (run = memory.read_run(s)).host; s += run.size)
            if (const void* zero = std::memchr(run.host, 0, run.size))
                return s + uint32_t(static_cast<const uint8_t*>(zero) - run.host);
    }
    while (read_unit<bits>(memory, s) != 0)
        s += bits / 8;
    return s;
}

// Exactly n units at d: the source's up to its terminator, then zeros.
// True when the source ended within them.
template <unsigned bits>
bool copy_bounded(guest_bytes_t& memory, uint32_t d, uint32_t s, uint32_t n)
{
    bool ended = false;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t unit = ended ? 0 : read_unit<bits>(memory, s + k * (bits / 8));
        ended = ended || unit == 0;
        write_unit<bits>(memory, d + k * (bits / 8), unit);
    }
    return ended;
}

// C terminates what strncat appended even when the source filled the n
// units; without that the guest's next read ran past its buffer.
template <unsigned bits>
void append_bounded(guest_bytes_t& memory, uint32_t d, uint32_t s, uint32_t n)
{
    const uint32_t end = end_of<bits>(memory, d);
    if (n != 0 && !copy_bounded<bits>(memory, end, s, n))
        write_unit<bits>(memory, end + n * (bits / 8), 0);
}

void copy_string(guest_bytes_t& memory, uint32_t d, uint32_t s)
{
    // Runs that both pages hold whole, then a byte at a time where either
    // needs the checked access (which faults at the byte itself). A
    // destination just above its source takes the byte loop too: copied
    // forwards a byte at a time, such a string repeats its head, as the
    // guest's own strcpy made it.
    for (;;) {
        const guest_bytes_t::run_t from = memory.read_run(s), to = memory.write_run(d);
        if (!from.host || !to.host)
            break;
        const uint32_t size = std::min(from.size, to.size);
        if (d - s - 1 < size)
            break;
        if (const void* zero = std::memchr(from.host, 0, size)) {
            std::memmove(to.host, from.host, size_t(static_cast<const uint8_t*>(zero) - from.host) + 1);
            return;
        }
        std::memmove(to.host, from.host, size);
        s += size;
        d += size;
    }
    for (uint8_t byte = 1; byte != 0; ++d, ++s) {
        byte = memory.read8(s);
        memory.write8(d, byte);
    }
}

// Up to n positions, stopping at a terminator of either string.
uint32_t compare_strings(guest_bytes_t& memory, uint32_t a, uint32_t b, uint32_t n, bool folded)
{
    for (uint32_t k = 0; k < n; ++k) {
        uint8_t x = memory.read8(a + k), y = memory.read8(b + k);
        if (folded) {
            x = fold(x);
            y = fold(y);
        }
        if (x != y || x == 0)
            return order(x, y);
    }
    return 0;
}

bool is_space(uint8_t byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

} // namespace

uint32_t windows_process_t::strlen(uint32_t s)
{
    guest_bytes_t memory(*cpu);
    return end_of<8>(memory, s) - s;
}

uint32_t windows_process_t::strcpy(uint32_t d, uint32_t s)
{
    guest_bytes_t memory(*cpu);
    copy_string(memory, d, s);
    return d;
}

uint32_t windows_process_t::strcat(uint32_t d, uint32_t s)
{
    guest_bytes_t memory(*cpu);
    copy_string(memory, end_of<8>(memory, d), s);
    return d;
}

uint32_t windows_process_t::strncpy(uint32_t d, uint32_t s, uint32_t n)
{
    guest_bytes_t memory(*cpu);
    copy_bounded<8>(memory, d, s, n);
    return d;
}

uint32_t windows_process_t::strncat(uint32_t d, uint32_t s, uint32_t n)
{
    guest_bytes_t memory(*cpu);
    append_bounded<8>(memory, d, s, n);
    return d;
}

uint32_t windows_process_t::wcsncat(uint32_t d, uint32_t s, uint32_t n)
{
    guest_bytes_t memory(*cpu);
    append_bounded<16>(memory, d, s, n);
    return d;
}

uint32_t windows_process_t::strcmp(uint32_t a, uint32_t b)
{
    guest_bytes_t memory(*cpu);
    return compare_strings(memory, a, b, UINT32_MAX, false);
}

uint32_t windows_process_t::_stricmp(uint32_t a, uint32_t b)
{
    guest_bytes_t memory(*cpu);
    return compare_strings(memory, a, b, UINT32_MAX, true);
}

uint32_t windows_process_t::_strnicmp(uint32_t a, uint32_t b, uint32_t n)
{
    guest_bytes_t memory(*cpu);
    return compare_strings(memory, a, b, n, true);
}

// The terminator is never a match, and neither is a c outside 1-255.
uint32_t windows_process_t::strchr(uint32_t s, uint32_t c)
{
    guest_bytes_t memory(*cpu);
    for (uint8_t byte; (byte = memory.read8(s)) != 0; ++s)
        if (byte == c)
            return s;
    return 0;
}

uint32_t windows_process_t::strrchr(uint32_t s, uint32_t c)
{
    guest_bytes_t memory(*cpu);
    uint32_t found = 0;
    for (uint8_t byte; (byte = memory.read8(s)) != 0; ++s)
        if (byte == c)
            found = s;
    return found;
}

// An empty needle finds nothing, unlike C.
uint32_t windows_process_t::strstr(uint32_t s, uint32_t sub)
{
    const zul::string_t<char> needle = get_string(sub, -1);
    if (needle.empty())
        return 0;
    guest_bytes_t memory(*cpu);
    for (uint8_t byte; (byte = memory.read8(s)) != 0; ++s) {
        if (byte != uint8_t(needle[0]))
            continue;
        size_t k = 1;
        while (k < needle.size()) {
            const uint8_t next = memory.read8(s + uint32_t(k));
            if (next == 0 || next != uint8_t(needle[k]))
                break;
            ++k;
        }
        if (k == needle.size())
            return s;
    }
    return 0;
}

uint32_t windows_process_t::strtok_from(uint32_t s, uint32_t delimiters, uint32_t& next)
{
    if (s == 0) {
        s = next;
        if (s == 0)
            return 0;
    }
    const zul::string_t<char> set = get_string(delimiters, -1);
    const auto is_delimiter = [&](uint8_t byte) { return set.find(char(byte)) >= 0; };
    guest_bytes_t memory(*cpu);
    uint8_t byte;
    while ((byte = memory.read8(s)) != 0 && is_delimiter(byte))
        ++s;
    if (byte == 0) {
        next = 0;
        return 0;
    }
    for (uint32_t at = s + 1;; ++at) {
        byte = memory.read8(at);
        if (byte == 0) {
            next = 0;
            return s;
        }
        if (is_delimiter(byte)) {
            memory.write8(at, 0);
            next = at + 1;
            return s;
        }
    }
}

uint32_t windows_process_t::strtok(uint32_t s, uint32_t delimiters)
{
    uint32_t no_thread = 0;
    return strtok_from(s, delimiters, calling_thread ? calling_thread->strtok_next : no_thread);
}

uint32_t windows_process_t::_strdup(uint32_t s)
{
    zul::string_t<char> text = get_string(s, -1);
    const uint32_t copy = heap_alloc(process_heap.handle(), 0, uint32_t(text.size() + 1));
    if (copy != 0)
        write_guest(copy, text.c_str(), uint32_t(text.size() + 1));
    return copy;
}

// No clamping: the value wraps in 32 bits, as the guests' own runtime did.
uint32_t windows_process_t::atoi(uint32_t s)
{
    guest_bytes_t memory(*cpu);
    uint8_t byte;
    while (is_space(byte = memory.read8(s)))
        ++s;
    const bool negative = byte == '-';
    if (byte == '+' || byte == '-')
        byte = memory.read8(++s);
    uint32_t value = 0;
    for (; byte >= '0' && byte <= '9'; byte = memory.read8(++s))
        value = value * 10 + (byte - '0');
    return negative ? 0u - value : value;
}

uint32_t windows_process_t::toupper(uint32_t c)
{
    const uint8_t byte = uint8_t(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

} // namespace windows
