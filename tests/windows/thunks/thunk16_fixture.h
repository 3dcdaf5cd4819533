#pragma once

// A hand-built 16-bit process whose 16-bit rows are called through their
// call16 thunks: the words pushed on a 16-bit stack above a far return
// address, as a far call leaves them.

#include "tests/windows/core/ne_fixture.h"

#include "windows/core/export_tables.h"

#include <cstring>
#include <vector>

namespace windows_test {

struct thunk16_fixture_t : ne_fixture_t {
    static constexpr uint32_t stack_pointer = 0x0FF0;

    void SetUp() override
    {
        make_process();
        p().process_heap = add_heap(process, 0x20000);
        stack = p().reserve_virtual(0x10000, 0);
        ASSERT_NE(stack.host, nullptr);
        p().cpu->seg[i386::SS].base = stack.address;
        p().cpu->regs[i386::ESP] = 0xABCD0000 | stack_pointer;
    }

    static const windows::api_table_entry_t& row(const char* name)
    {
        for (const windows::api_table_entry_t* entry = windows::api_table16; entry->name; ++entry)
            if (std::strcmp(entry->name, name) == 0 && entry->handler)
                return *entry;
        ADD_FAILURE() << name << " is not bound";
        return windows::api_table16[0];
    }
    // The row's result through its thunk, with the words pushed first to
    // last above the far return address at SP.
    uint32_t call(const char* name, std::vector<uint16_t> words)
    {
        uint32_t at = (p().cpu->regs[i386::ESP] & 0xFFFF) + 4 + 2 * uint32_t(words.size());
        for (uint16_t word : words) {
            at -= 2;
            std::memcpy(stack.host + at, &word, 2);
        }
        const windows::api_table_entry_t& entry = row(name);
        return (p().*entry.handler)(entry);
    }
    uint32_t dx() const { return p().cpu->regs[i386::EDX] & 0xFFFF; }
    windows::windows_process_t& p() const { return *process->process; }

    windows::windows_process_t::reservation_t stack;
};

} // namespace windows_test
