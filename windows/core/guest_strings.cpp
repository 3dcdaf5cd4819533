// Text between guest memory and the host, for every API body.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "cpu/i386.h"
#include "windows/core/cp1252.h"

#include <algorithm>
#include <string>

namespace windows {

namespace {

constexpr uint32_t page_size = 0x1000;
// Texts are read in pieces of at most this size, never across a page: most
// are short, and a piece past the terminator is copied for nothing.
constexpr uint32_t read_piece = 0x200;

template <bool wide>
constexpr uint32_t unit_bytes = wide ? 2 : 1;

// Guest bytes of whole characters as host text, written in place: texts
// reach tens of MiB, and unoptimised builds pay for each push_back.
template <bool wide>
zul::string_t<char16_t> decode(const std::string& raw)
{
    zul::string_t<char16_t> text(raw.size() / unit_bytes<wide>, u'\0');
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    char16_t* out = text.data();
    for (size_t k = 0, count = text.size(); k < count; ++k) {
        if constexpr (wide)
            out[k] = char16_t(bytes[2 * k] | bytes[2 * k + 1] << 8);
        else
            out[k] = cp1252_to_unicode(bytes[k]);
    }
    return text;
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

// Read piece by piece within pages: a long or unterminated text faults where
// the guest's memory ends, without a host buffer of its claimed length.
std::string windows_process_t::read_characters(uint32_t& address, int64_t length, uint32_t unit, uint64_t most)
{
    std::string raw;
    uint8_t page[read_piece];
    const uint64_t wanted = length >= 0 ? uint64_t(length) * unit : most == UINT64_MAX ? most : most * unit;
    while (raw.size() < wanted) {
        const uint32_t room = std::min(read_piece, page_size - (address & (page_size - 1)));
        const uint32_t count = uint32_t(std::min<uint64_t>(room, wanted - raw.size()));
        read_guest(address, page, count);
        const size_t before = raw.size();
        raw.append(reinterpret_cast<const char*>(page), count);
        address += count;
        if (length >= 0)
            continue;
        // A terminator is a whole character of zero bytes, at a character
        // boundary (one may straddle two pages).
        const char* piece = raw.data();
        for (size_t at = before - before % unit; at + unit <= raw.size(); at += unit) {
            if (piece[at] == 0 && (unit == 1 || piece[at + 1] == 0)) {
                address -= uint32_t(raw.size() - (at + unit));
                raw.resize(at);
                return raw;
            }
        }
    }
    return raw;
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
    return decode<wide>(read_characters(address, length, unit_bytes<wide>));
}

template <bool wide>
bool windows_process_t::get_ustring_within(uint32_t address, size_t most, zul::string_t<char16_t>& text)
{
    if (address <= 0xFFFF) {
        text = get_ustring<wide>(address, -1);
    } else {
        const std::string raw = read_characters(address, -1, unit_bytes<wide>, uint64_t(most) + 1);
        if (raw.size() > uint64_t(most) * unit_bytes<wide>)
            return false;
        text = decode<wide>(raw);
    }
    return text.size() <= most;
}

zul::string_t<char> windows_process_t::get_string(uint32_t address, int32_t length)
{
    if (address == 0 || length == 0)
        return {};
    return zul::string_t<char>(read_characters(address, length, 1));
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
        zul::string_t<char16_t> text = decode<wide>(read_characters(address, -1, unit_bytes<wide>));
        if (text.empty())
            return list;
        list.push_back(std::move(text));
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
