#pragma once

// Guest memory a byte or a unit at a time, for the C runtime's string
// routines: each access is checked, so a bad address raises the guest's #PF
// at that very byte with everything before it done and nothing after. On a
// flat CPU a page that passed its check is then used directly, which keeps
// byte loops at host speed.

#include "cpu/guest_access.h"
#include "cpu/i386.h"

#include <cstdint>

namespace windows {

class guest_bytes_t {
public:
    explicit guest_bytes_t(i386::i386_t& processor) : cpu(processor) {}

    uint8_t read8(uint32_t address)
    {
        if ((address >> page_shift) == read_page.number && read_page.host)
            return read_page.host[address & page_mask];
        if (const uint8_t* host = map(read_page, address, false))
            return *host;
        return uint8_t(read<8>(address));
    }
    void write8(uint32_t address, uint8_t value)
    {
        if ((address >> page_shift) == write_page.number && write_page.host) {
            write_page.host[address & page_mask] = value;
            return;
        }
        if (uint8_t* host = map(write_page, address, true)) {
            *host = value;
            return;
        }
        write<8>(address, value);
    }

    // The accessible bytes from `address` to the end of its page, for loops
    // that can take a page at a time; empty where only the checked byte
    // accesses can decide.
    struct run_t {
        uint8_t* host = nullptr;
        uint32_t size = 0;
    };
    run_t read_run(uint32_t address) { return run(read_page, address, false); }
    run_t write_run(uint32_t address) { return run(write_page, address, true); }

    template <unsigned bits>
    uint32_t read(uint32_t address)
    {
        return cpu.flat ? i386::guest_read<bits, 4>(cpu, address) : i386::guest_read<bits, 0>(cpu, address);
    }
    template <unsigned bits>
    void write(uint32_t address, uint32_t value)
    {
        if (cpu.flat)
            i386::guest_write<bits, 4>(cpu, address, value);
        else
            i386::guest_write<bits, 0>(cpu, address, value);
    }

private:
    static constexpr unsigned page_shift = 12;
    static constexpr uint32_t page_mask = (1u << page_shift) - 1;

    struct page_t {
        uint32_t number = 0;
        uint8_t* host = nullptr;
    };

    // The host byte of a flat page that is wholly accessible, else null (a
    // paged CPU, or a page the checked access must decide on).
    uint8_t* map(page_t& page, uint32_t address, bool for_write)
    {
        if (!cpu.flat)
            return nullptr;
        const uint32_t start = address & ~page_mask;
        uint32_t failed = 0;
        if (!i386::flat_range_ok(cpu, start, page_mask + 1, for_write, &failed))
            return nullptr;
        page.number = address >> page_shift;
        page.host = cpu.guest_space() + start;
        return page.host + (address & page_mask);
    }

    run_t run(page_t& page, uint32_t address, bool for_write)
    {
        uint8_t* host = (address >> page_shift) == page.number && page.host ? page.host + (address & page_mask)
                                                                           : map(page, address, for_write);
        return host ? run_t{host, page_mask + 1 - (address & page_mask)} : run_t{};
    }

    i386::i386_t& cpu;
    page_t read_page;
    page_t write_page;
};

} // namespace windows
