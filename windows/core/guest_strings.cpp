// Text between guest memory and the host, for every API body.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "cpu/i386.h"
#include "lib/host_memory_guard.h"
#include "windows/core/cp1252.h"
#include "windows/core/ustring.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace windows {

namespace {

constexpr uint32_t page_size = 0x1000;
// Texts are scanned in pieces of this size at first, never across a page:
// most are short, and a piece past the terminator is copied for nothing.
// A longer text goes on in pieces twice as large each time one fills, up to
// a page.
constexpr uint32_t first_piece = 0x200;
// The characters decoded at a time into host text.
constexpr uint32_t decode_piece = 0x800;

template <bool wide>
constexpr uint32_t unit_bytes = wide ? 2 : 1;

template <bool wide>
char16_t decode_unit(const uint8_t* bytes)
{
    if constexpr (wide)
        return char16_t(bytes[0] | bytes[1] << 8);
    else
        return cp1252_to_unicode(bytes[0]);
}

// Host text as guest bytes, with `count` characters of it.
template <bool wide>
void encode(std::vector<uint8_t>& bytes, const zul::string_t<char16_t>& text, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        if constexpr (wide) {
            bytes.push_back(uint8_t(text[k]));
            bytes.push_back(uint8_t(text[k] >> 8));
        } else {
            bytes.push_back(unicode_to_cp1252(text[k], '?'));
        }
    }
}

template <bool wide>
void terminate(std::vector<uint8_t>& bytes)
{
    bytes.insert(bytes.end(), unit_bytes<wide>, 0);
}

} // namespace

// A claimed length is the guest's to choose: its pages are touched one byte
// each before a buffer of that size is had, so that a length past the
// guest's memory faults at its first missing byte and takes nothing.
void windows_process_t::touch_pages(uint32_t address, uint64_t size)
{
    if (size <= page_size)
        return;
    for (uint64_t at = address; at < uint64_t(address) + size; at = (at | (page_size - 1)) + 1) {
        uint8_t byte = 0;
        read_guest(uint32_t(at), &byte, 1);
    }
}

// The paged block routines go on after a missing page and leave the fault
// of its last access: a touch of each page first raises the fault of the
// first byte that is missing, before anything is copied.
void windows_process_t::probe_pages(uint32_t address, uint32_t size, bool write)
{
    const uint64_t end = uint64_t(address) + size;
    for (uint64_t page = address; page < end; page = (page & ~uint64_t(page_size - 1)) + page_size) {
        const uint32_t at = uint32_t(page);
        const uint32_t value = i386::guest_read<8>(*cpu, at);
        if (write)
            i386::guest_write<8>(*cpu, at, value);
    }
}

void windows_process_t::read_guest(uint32_t address, void* destination, uint32_t size)
{
    // An empty read may come with no buffer at all (an empty vector's data).
    if (size == 0)
        return;
    if (!cpu->flat)
        probe_pages(address, size, false);
    cpu->memory_read_block(static_cast<uint8_t*>(destination), address, size, false);
    if (!cpu->flat)
        i386::throw_recorded_fault(*cpu);
    // A block of more than a page is a bulk copy, which the host memory
    // guard counts; the texts' pieces count themselves.
    if (size > page_size)
        zul::host_memory_guard_t::note_copied(size);
}

void windows_process_t::write_guest(uint32_t address, const void* source, uint32_t size)
{
    if (size == 0)
        return;
    if (!cpu->flat)
        probe_pages(address, size, true);
    cpu->memory_write_block(address, static_cast<const uint8_t*>(source), size, false);
    if (!cpu->flat)
        i386::throw_recorded_fault(*cpu);
}

// Scanned in place piece by piece within pages: a long or unterminated
// text faults where the guest's memory ends, and nothing of it is kept.
uint64_t windows_process_t::count_characters(uint32_t address, uint32_t unit, uint64_t most)
{
    uint8_t piece[page_size];
    const uint64_t wanted = most == UINT64_MAX ? most : most * unit;
    uint32_t limit = first_piece;
    // A wide character may straddle two pieces: its first byte waits here.
    bool straddling = false;
    bool first_zero = false;
    for (uint64_t scanned = 0; scanned < wanted;) {
        const uint32_t at = uint32_t(address + scanned);
        const uint32_t room = std::min(limit, page_size - (at & (page_size - 1)));
        const uint32_t count = uint32_t(std::min<uint64_t>(room, wanted - scanned));
        read_guest(at, piece, count);
        uint32_t k = 0;
        if (straddling) {
            if (first_zero && piece[0] == 0)
                return (scanned - 1) / unit;
            straddling = false;
            k = 1;
        }
        if (unit == 1) {
            if (const void* zero = std::memchr(piece, 0, count))
                return scanned + uint64_t(static_cast<const uint8_t*>(zero) - piece);
        } else {
            for (; k + 2 <= count; k += 2)
                if (piece[k] == 0 && piece[k + 1] == 0)
                    return (scanned + k) / 2;
            if (k < count) {
                straddling = true;
                first_zero = piece[k] == 0;
            }
        }
        if (count == limit)
            limit = std::min(2 * limit, page_size);
        scanned += count;
    }
    return most;
}

// One host buffer at the text's own size, filled a piece at a time: its
// pages become the host's as the copy reaches them, which the host memory
// guard sees.
std::string windows_process_t::read_characters(uint32_t address, uint64_t count, uint32_t unit)
{
    std::string raw;
    const uint64_t bytes = count * unit;
    touch_pages(address, bytes);
    raw.reserve(bytes);
    uint8_t piece[page_size];
    for (uint64_t done = 0; done < bytes;) {
        const uint32_t size = uint32_t(std::min<uint64_t>(page_size, bytes - done));
        read_guest(uint32_t(address + done), piece, size);
        raw.append(reinterpret_cast<const char*>(piece), size);
        done += size;
        zul::host_memory_guard_t::note_copied(size);
    }
    return raw;
}

template <bool wide>
zul::string_t<char16_t> windows_process_t::read_text(uint32_t address, uint64_t count)
{
    zul::string_t<char16_t> text;
    touch_pages(address, count * unit_bytes<wide>);
    text.reserve(count);
    uint8_t piece[decode_piece * unit_bytes<wide>];
    char16_t units[decode_piece];
    for (uint64_t done = 0; done < count;) {
        const uint32_t size = uint32_t(std::min<uint64_t>(decode_piece, count - done));
        read_guest(uint32_t(address + done * unit_bytes<wide>), piece, size * unit_bytes<wide>);
        for (uint32_t k = 0; k < size; ++k)
            units[k] = decode_unit<wide>(piece + k * unit_bytes<wide>);
        text.append(units, size);
        done += size;
        zul::host_memory_guard_t::note_copied(size * sizeof(char16_t));
    }
    return text;
}

template <bool wide>
zul::string_t<char16_t> windows_process_t::get_ustring(uint32_t address, int32_t length)
{
    if (address == 0 || length == 0)
        return {};
    if (address <= 0xFFFF) {
        zul::string_t<char16_t> number(u"#");
        for (char digit : std::to_string(address))
            number.push_back(char16_t(digit));
        return number;
    }
    const uint64_t count = length >= 0 ? uint64_t(length) : count_characters(address, unit_bytes<wide>);
    return read_text<wide>(address, count);
}

template <bool wide>
bool windows_process_t::get_ustring_within(uint32_t address, size_t most, zul::string_t<char16_t>& text)
{
    if (address <= 0xFFFF) {
        text = get_ustring<wide>(address, -1);
        return text.size() <= most;
    }
    const uint64_t count = count_characters(address, unit_bytes<wide>, uint64_t(most) + 1);
    if (count > most)
        return false;
    text = read_text<wide>(address, count);
    return true;
}

template <bool wide>
uint64_t windows_process_t::ustring_length(uint32_t address)
{
    if (address <= 0xFFFF)
        return get_ustring<wide>(address, -1).size();
    return count_characters(address, unit_bytes<wide>);
}

// Both texts read a piece at a time in step, to their first difference:
// neither is copied to the host, however long.
template <bool wide>
int32_t windows_process_t::compare_ustrings(uint32_t first, int32_t first_length, uint32_t second,
                                            int32_t second_length, bool fold)
{
    if ((first != 0 && first <= 0xFFFF) || (second != 0 && second <= 0xFFFF)) {
        const zul::string_t<char16_t> a = get_ustring<wide>(first, first_length);
        const zul::string_t<char16_t> b = get_ustring<wide>(second, second_length);
        const size_t common = std::min(a.size(), b.size());
        for (size_t k = 0; k < common; ++k) {
            const char16_t x = fold ? fold_ascii(a[k]) : a[k];
            const char16_t y = fold ? fold_ascii(b[k]) : b[k];
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }
    // The characters of one text in turn, -1 past its end.
    struct reader_t {
        reader_t(windows_process_t& process, uint32_t address, int32_t length)
            : process(process), address(address), left(length < 0 ? UINT64_MAX : uint64_t(length))
        {
        }

        windows_process_t& process;
        uint32_t address;
        // UINT64_MAX: to the terminator.
        uint64_t left;
        uint8_t piece[first_piece];
        uint32_t have = 0;
        uint32_t at = 0;

        int32_t next()
        {
            if (left == 0 || address == 0)
                return -1;
            if (at == have) {
                // Within the page, but for a wide character that straddles
                // two, which both hold.
                uint32_t room = std::min(first_piece, page_size - (address & (page_size - 1)));
                room = room < unit_bytes<wide> ? unit_bytes<wide> : room - room % unit_bytes<wide>;
                if (left != UINT64_MAX)
                    room = uint32_t(std::min<uint64_t>(room, left * unit_bytes<wide>));
                process.read_guest(address, piece, room);
                address += room;
                have = room;
                at = 0;
            }
            const char16_t unit = decode_unit<wide>(piece + at);
            at += unit_bytes<wide>;
            if (left != UINT64_MAX) {
                --left;
            } else if (unit == 0) {
                left = 0;
                return -1;
            }
            return unit;
        }
    };
    reader_t a(*this, first, first_length);
    reader_t b(*this, second, second_length);
    for (;;) {
        int32_t x = a.next();
        int32_t y = b.next();
        if (fold) {
            x = x < 0 ? x : fold_ascii(char16_t(x));
            y = y < 0 ? y : fold_ascii(char16_t(y));
        }
        if (x != y)
            return x < y ? -1 : 1;
        if (x < 0)
            return 0;
    }
}

zul::string_t<char> windows_process_t::get_string(uint32_t address, int32_t length)
{
    if (address == 0 || length == 0)
        return {};
    const uint64_t count = length >= 0 ? uint64_t(length) : count_characters(address, 1);
    return zul::string_t<char>(read_characters(address, count, 1));
}

template <bool wide>
uint32_t windows_process_t::put_ustring(uint32_t address, uint32_t size, const zul::string_t<char16_t>& text)
{
    const uint64_t n = text.size();
    if (address == 0 || size == 0)
        return uint32_t(n + 1);
    const bool fits = n + 1 <= size;
    std::vector<uint8_t> bytes;
    encode<wide>(bytes, text, fits ? n : size - 1);
    terminate<wide>(bytes);
    write_guest(address, bytes.data(), uint32_t(bytes.size()));
    return fits ? uint32_t(n) : set_last_error(error_insufficient_buffer, uint32_t(n + 1));
}

template <bool wide>
int32_t windows_process_t::get_char(uint32_t& address)
{
    uint8_t bytes[2] = {};
    read_guest(address, bytes, unit_bytes<wide>);
    address += unit_bytes<wide>;
    if constexpr (wide)
        return int32_t(bytes[0] | bytes[1] << 8);
    else
        return int32_t(int8_t(bytes[0]));
}

template <bool wide>
void windows_process_t::put_char(uint32_t& address, uint32_t character)
{
    const uint8_t bytes[2] = {uint8_t(character), uint8_t(character >> 8)};
    write_guest(address, bytes, unit_bytes<wide>);
    address += unit_bytes<wide>;
}

template <bool wide>
std::vector<zul::string_t<char16_t>> windows_process_t::get_ustring_list(uint32_t address)
{
    std::vector<zul::string_t<char16_t>> list;
    if (address == 0)
        return list;
    for (;;) {
        const uint64_t count = count_characters(address, unit_bytes<wide>);
        if (count == 0)
            return list;
        list.push_back(read_text<wide>(address, count));
        address += uint32_t((count + 1) * unit_bytes<wide>);
    }
}

template <bool wide>
uint32_t windows_process_t::put_ustring_list(uint32_t address, uint32_t size,
                                             const std::vector<zul::string_t<char16_t>>& list)
{
    // Not even the two terminators fit: nothing is written, as for an empty
    // list (a non-empty one wrote its terminators past the buffer).
    if (address == 0 || size < 2)
        return 0;
    std::vector<uint8_t> bytes;
    uint64_t room = size;
    uint32_t written = 0;
    for (const zul::string_t<char16_t>& text : list) {
        const uint64_t needed = text.size() + 1;
        if (needed + 2 > room) {
            encode<wide>(bytes, text, size_t(room - 2));
            terminate<wide>(bytes);
            terminate<wide>(bytes);
            write_guest(address, bytes.data(), uint32_t(bytes.size()));
            return size - 2;
        }
        encode<wide>(bytes, text, text.size());
        terminate<wide>(bytes);
        room -= needed;
        written += uint32_t(needed);
    }
    terminate<wide>(bytes);
    if (list.empty())
        terminate<wide>(bytes);
    write_guest(address, bytes.data(), uint32_t(bytes.size()));
    return written;
}

template zul::string_t<char16_t> windows_process_t::get_ustring<false>(uint32_t, int32_t);
template zul::string_t<char16_t> windows_process_t::get_ustring<true>(uint32_t, int32_t);
template bool windows_process_t::get_ustring_within<false>(uint32_t, size_t, zul::string_t<char16_t>&);
template bool windows_process_t::get_ustring_within<true>(uint32_t, size_t, zul::string_t<char16_t>&);
template uint64_t windows_process_t::ustring_length<false>(uint32_t);
template uint64_t windows_process_t::ustring_length<true>(uint32_t);
template int32_t windows_process_t::compare_ustrings<false>(uint32_t, int32_t, uint32_t, int32_t, bool);
template int32_t windows_process_t::compare_ustrings<true>(uint32_t, int32_t, uint32_t, int32_t, bool);
template uint32_t windows_process_t::put_ustring<false>(uint32_t, uint32_t, const zul::string_t<char16_t>&);
template uint32_t windows_process_t::put_ustring<true>(uint32_t, uint32_t, const zul::string_t<char16_t>&);
template int32_t windows_process_t::get_char<false>(uint32_t&);
template int32_t windows_process_t::get_char<true>(uint32_t&);
template void windows_process_t::put_char<false>(uint32_t&, uint32_t);
template void windows_process_t::put_char<true>(uint32_t&, uint32_t);
template std::vector<zul::string_t<char16_t>> windows_process_t::get_ustring_list<false>(uint32_t);
template std::vector<zul::string_t<char16_t>> windows_process_t::get_ustring_list<true>(uint32_t);
template uint32_t windows_process_t::put_ustring_list<false>(uint32_t, uint32_t,
                                                            const std::vector<zul::string_t<char16_t>>&);
template uint32_t windows_process_t::put_ustring_list<true>(uint32_t, uint32_t,
                                                           const std::vector<zul::string_t<char16_t>>&);

} // namespace windows
