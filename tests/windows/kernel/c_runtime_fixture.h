#pragma once

// A 32-bit process with a process heap, on a flat CPU with the pages of
// `map_pages_with_holes` (10000h-11FFFh read-write, 12000h read-only, a hole
// at 13000h), and a small guest writer for strings, frames and slots.

#include "tests/windows/core/guest_page_fault.h"
#include "tests/windows/core/process_fixture.h"

#include "cpu/exception.h"
#include "lib/exception.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>

namespace windows_test {

class c_runtime_fixture_t : public process_fixture_t {
protected:
    static constexpr uint32_t read_only_page = 0x12000;
    static constexpr uint32_t hole = 0x13000;
    // The frame of a call: ESP points at its return address.
    static constexpr uint32_t stack_top = 0x11000;

    void SetUp() override
    {
        process = add_process_with_heap();
        p = process->process.get();
        ASSERT_TRUE(i386::testing::map_pages_with_holes(*p->cpu));
    }

    void poke(uint32_t address, const std::vector<uint8_t>& bytes)
    {
        if (!bytes.empty())
            p->cpu->memory_write_block(address, bytes.data(), uint32_t(bytes.size()), false);
    }
    // The text and its terminating zero.
    uint32_t put(uint32_t address, std::string_view text)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        poke(address, bytes);
        return address;
    }
    uint32_t put_wide(uint32_t address, std::u16string_view text)
    {
        std::vector<uint8_t> bytes;
        for (char16_t unit : text) {
            bytes.push_back(uint8_t(unit));
            bytes.push_back(uint8_t(unit >> 8));
        }
        bytes.insert(bytes.end(), {0, 0});
        poke(address, bytes);
        return address;
    }
    void put_dwords(uint32_t address, const std::vector<uint32_t>& values)
    {
        for (uint32_t value : values) {
            p->cpu->memory_write_block(address, reinterpret_cast<const uint8_t*>(&value), 4, false);
            address += 4;
        }
    }
    // A call frame at `stack_top`: a return address, then the arguments.
    void frame(const std::vector<uint32_t>& arguments)
    {
        p->cpu->regs[i386::ESP] = stack_top;
        std::vector<uint32_t> words = {0x401234};
        words.insert(words.end(), arguments.begin(), arguments.end());
        put_dwords(stack_top, words);
    }
    std::vector<uint8_t> peek(uint32_t address, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        p->cpu->memory_read_block(bytes.data(), address, size, false);
        return bytes;
    }
    std::string peek_string(uint32_t address)
    {
        return std::string(p->get_string(address, -1));
    }
    uint32_t peek_dword(uint32_t address)
    {
        uint32_t value = 0;
        p->cpu->memory_read_block(reinterpret_cast<uint8_t*>(&value), address, 4, false);
        return value;
    }
    // Fills the read-only page with `byte`, its last byte with `last`.
    void fill_read_only_page(uint8_t byte, uint8_t last)
    {
        uint8_t* const host = p->cpu->guest_space() + read_only_page;
        ASSERT_EQ(mprotect(host, 0x1000, PROT_READ | PROT_WRITE), 0);
        std::memset(host, byte, 0x1000);
        host[0xFFF] = last;
        ASSERT_EQ(mprotect(host, 0x1000, PROT_READ), 0);
    }

    // CR2 of the #PF that `call` raises.
    template <typename call_t>
    uint32_t fault_of(call_t&& call)
    {
        return page_fault_address(*p->cpu, call);
    }
    // The text of the fatal error that `call` ends the run with.
    template <typename call_t>
    std::string fatal_of(call_t&& call)
    {
        host.fatal.clear();
        EXPECT_THROW(call(), zul::string_exception_t);
        return host.fatal;
    }

    windows::live_handle_t<windows::process_t> process;
    windows::windows_process_t* p = nullptr;
};

} // namespace windows_test
