#include "cpu/guarded_access.h"
#include "cpu/i386.h"

#include <algorithm>

namespace i386 {

namespace {

constexpr uint32_t piece_limit(uint32_t linear)
{
    return 4096 - (linear & 0xFFF);
}

// A record's share of a piece: bytes up to a multiple of 4, dwords, then
// bytes, each access given its record address and its index in the piece.
// `stop` is asked after each access; true ends the share there.
template <class Byte, class Dword, class Stop>
bool split_for_record(uint32_t address, uint32_t size, Byte&& byte, Dword&& dword, Stop&& stop)
{
    uint32_t i = 0;
    for (; i < size && ((address + i) & 3); i++)
        if (byte(address + i, i), stop())
            return false;
    for (; size - i >= 4; i += 4)
        if (dword(address + i, i), stop())
            return false;
    for (; i < size; i++)
        if (byte(address + i, i), stop())
            return false;
    return true;
}

} // namespace

// The page's entry, walked first when empty. A failed walk leaves 801h,
// so the piece then goes to the TLB-miss record, which raises the fault.
uint64_t i386_t::page_entry(uint32_t linear)
{
    if (tlb[linear >> 12] == tlb_empty)
        page_walk(linear);
    return tlb[linear >> 12];
}

// A block stops at the first record access that leaves a fault pending, as
// the instruction it stands for would: the rest would only repeat the
// fault (a fatal error, or a page fault whose CR2 must name the first
// address missing). A fault already pending when the block begins is the
// caller's and does not stop it.
template <class Ram, class Device>
bool i386_t::for_each_piece(uint32_t linear, uint32_t size, bool ram_only, Ram&& ram, Device&& device)
{
    const bool clean = pending_vector == 0;
    const auto stop = [this, clean] { return clean && pending_vector != 0; };
    for (uint32_t done = 0; done < size;) {
        const uint32_t piece = std::min(size - done, piece_limit(linear));
        const uint64_t entry = page_entry(linear);
        if (!(entry & page_handler_bit))
            ram(host_page(entry) + (linear & 0xFFF), done, piece);
        else if (!ram_only && !device(entry, linear, done, piece, stop))
            return false;
        linear += piece;
        done += piece;
    }
    return true;
}

// Handler pieces: within a page the record's address has the same
// alignment as the linear one.
template <class Stop>
bool i386_t::handler_read_piece(uint8_t* destination, uint64_t entry, uint32_t linear, uint32_t size, Stop&& stop)
{
    const i386_handler_t* record = entry_record(entry);
    return split_for_record(
        entry_address(entry, linear), size,
        [&](uint32_t address, uint32_t i) { destination[i] = record->read8(record, address); },
        [&](uint32_t address, uint32_t i) { store_host<32>(destination + i, record->read32(record, address)); },
        stop);
}

template <class Stop>
bool i386_t::handler_write_piece(uint64_t entry, uint32_t linear, const uint8_t* source, uint32_t size, Stop&& stop)
{
    const i386_handler_t* record = entry_record(entry);
    return split_for_record(
        entry_address(entry, linear), size,
        [&](uint32_t address, uint32_t i) { record->write8(record, address, source[i]); },
        [&](uint32_t address, uint32_t i) { record->write32(record, address, load_host<32>(source + i)); }, stop);
}

template <class Stop>
bool i386_t::handler_fill_piece(uint64_t entry, uint32_t linear, uint8_t value, uint32_t size, Stop&& stop)
{
    const i386_handler_t* record = entry_record(entry);
    return split_for_record(
        entry_address(entry, linear), size, [&](uint32_t address, uint32_t) { record->write8(record, address, value); },
        [&](uint32_t address, uint32_t) { record->write32(record, address, value * 0x01010101u); }, stop);
}

// In the flat configuration the callers are services and devices, outside
// the run core's fault recovery: every range is checked whole first, so a
// hole raises the guest's #PF (and moves no byte) instead of a host fault.
void i386_t::memory_read_block(uint8_t* destination, uint32_t linear, uint32_t size, bool ram_only)
{
    if (flat) {
        read_guarded(*this, linear, destination, size);
        return;
    }
    for_each_piece(
        linear, size, ram_only,
        [&](const uint8_t* host, uint32_t done, uint32_t piece) { std::memcpy(destination + done, host, piece); },
        [&](uint64_t entry, uint32_t at, uint32_t done, uint32_t piece, auto&& stop) {
            return handler_read_piece(destination + done, entry, at, piece, stop);
        });
}

void i386_t::memory_write_block(uint32_t linear, const uint8_t* source, uint32_t size, bool ram_only)
{
    if (flat) {
        write_guarded(*this, linear, source, size);
        return;
    }
    for_each_piece(
        linear, size, ram_only,
        [&](uint8_t* host, uint32_t done, uint32_t piece) { std::memcpy(host, source + done, piece); },
        [&](uint64_t entry, uint32_t at, uint32_t done, uint32_t piece, auto&& stop) {
            return handler_write_piece(entry, at, source + done, piece, stop);
        });
}

void i386_t::memory_fill(uint32_t linear, uint8_t value, uint32_t size, bool ram_only)
{
    if (flat) {
        check_guarded(*this, linear, size, true);
        std::memset(guest_space() + linear, value, size);
        return;
    }
    for_each_piece(
        linear, size, ram_only, [&](uint8_t* host, uint32_t, uint32_t piece) { std::memset(host, value, piece); },
        [&](uint64_t entry, uint32_t at, uint32_t, uint32_t piece, auto&& stop) {
            return handler_fill_piece(entry, at, value, piece, stop);
        });
}

// One piece that crosses no page boundary of either range; false when it
// raised a fault, which ends the move (`clean`: none was pending before).
bool i386_t::move_piece(uint32_t destination, uint32_t source, uint32_t size, bool ram_only, bool clean)
{
    const uint64_t to = page_entry(destination);
    const uint64_t from = page_entry(source);
    if (!((to | from) & page_handler_bit)) {
        std::memmove(host_page(to) + (destination & 0xFFF), host_page(from) + (source & 0xFFF), size);
    } else if (!ram_only) {
        uint8_t buffer[4096];
        memory_read_block(buffer, source, size, false);
        if (clean && pending_vector)
            return false;
        memory_write_block(destination, buffer, size, false);
    }
    return !(clean && pending_vector);
}

void i386_t::memory_move(uint32_t destination, uint32_t source, uint32_t size, bool ram_only)
{
    if (flat) {
        check_guarded(*this, source, size, false);
        check_guarded(*this, destination, size, true);
        std::memmove(guest_space() + destination, guest_space() + source, size);
        return;
    }
    const bool clean = pending_vector == 0;
    if (destination > source && uint64_t(source) + size > destination) {
        // Destination above an overlapping source: copy from the ends down.
        uint32_t to_end = destination + size, from_end = source + size;
        while (size) {
            const uint32_t to_room = (to_end & 0xFFF) ? (to_end & 0xFFF) : 4096;
            const uint32_t from_room = (from_end & 0xFFF) ? (from_end & 0xFFF) : 4096;
            const uint32_t piece = std::min({size, to_room, from_room});
            to_end -= piece;
            from_end -= piece;
            if (!move_piece(to_end, from_end, piece, ram_only, clean))
                return;
            size -= piece;
        }
        return;
    }
    while (size) {
        const uint32_t piece = std::min(size, 4096 - std::max(destination & 0xFFF, source & 0xFFF));
        if (!move_piece(destination, source, piece, ram_only, clean))
            return;
        destination += piece;
        source += piece;
        size -= piece;
    }
}

void i386_t::memory_swap(uint32_t a, uint32_t b, uint32_t size, bool ram_only)
{
    if (flat) {
        check_guarded(*this, b, size, true);
        check_guarded(*this, a, size, true);
    }
    uint8_t buffer[4096] = {};
    const bool clean = pending_vector == 0;
    const auto faulted = [this, clean] { return clean && pending_vector != 0; };
    while (size) {
        const uint32_t piece = std::min<uint32_t>(size, sizeof buffer);
        if (flat) {
            std::memcpy(buffer, guest_space() + b, piece);
            std::memmove(guest_space() + b, guest_space() + a, piece);
            std::memcpy(guest_space() + a, buffer, piece);
        } else {
            memory_read_block(buffer, b, piece, ram_only);
            if (faulted())
                return;
            memory_move(b, a, piece, ram_only);
            if (faulted())
                return;
            memory_write_block(a, buffer, piece, ram_only);
            if (faulted())
                return;
        }
        a += piece;
        b += piece;
        size -= piece;
    }
}

} // namespace i386
