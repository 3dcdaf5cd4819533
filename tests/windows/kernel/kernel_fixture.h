#pragma once

// The dispatch fixture's process (the machine's flat CPU, the export stubs,
// a calling thread and a stack) with a process heap and a page of guest
// buffers that ends at a hole: a test calls a kernel32 row through its stub
// with the argument dwords and gets EAX, or the text of the error that ended
// the run.

#include "tests/windows/dispatch/dispatch_fixture.h"

#include "windows/core/guest_block.h"
#include "windows/core/heap.h"

#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

class kernel_fixture_t : public dispatch_fixture_t {
protected:
    static constexpr uint32_t buffer_size = 0x4000;
    static constexpr uint8_t guard = 0xEE;

    void SetUp() override
    {
        dispatch_fixture_t::SetUp();
        windows::windows_t& w = environment();
        guest_block_t first(&w, holder.handle());
        first.resize(0x20000, true);
        auto object = std::make_unique<windows::heap_t>(*w.handle_table, nullptr, true, std::move(first));
        windows::heap_t* heap = object.get();
        process().process_heap = live_handle_t<windows::heap_t>(w.handle_table->allocate(std::move(object)), heap);
        buffers = process().reserve_virtual(buffer_size, 0);
        ASSERT_NE(buffers.host, nullptr);
        std::memset(buffers.host, guard, buffer_size);
    }

    // The row's result; a test that expects none checks `report` after.
    uint32_t call(const char* name, std::vector<uint32_t> arguments)
    {
        const uint32_t at = stub(name);
        EXPECT_NE(at, 0u) << name;
        const uint32_t esp = place_frame(0x401005, {});
        for (size_t i = 0; i < arguments.size(); ++i)
            std::memcpy(stack.host + (esp + 4 + 4 * i - stack.address), &arguments[i], 4);
        // A fatal error is reported to the host; an error raised out of the
        // call stays with the CPU.
        i386::i386_t& c = cpu();
        const size_t reported = space_host.reports.size();
        c.eip = at;
        c.run(1000);
        report = c.error_text.empty()                     ? ""
                 : space_host.reports.size() > reported ? space_host.reports.back()
                                                          : c.error_text.c_str();
        c.error_text.clear();
        return c.regs[i386::EAX];
    }
    // The error text that ended the run ("" when the call returned).
    std::string fails(const char* name, std::vector<uint32_t> arguments)
    {
        call(name, std::move(arguments));
        return report;
    }

    // Guest memory in the buffer page: `offset` bytes in.
    uint32_t at(uint32_t offset) const { return buffers.address + offset; }
    uint8_t* host(uint32_t address) const { return buffers.host + (address - buffers.address); }
    // The first address past the page, which is not mapped.
    uint32_t hole() const { return buffers.end; }

    uint32_t put(uint32_t address, const std::string& text)
    {
        std::memcpy(host(address), text.c_str(), text.size() + 1);
        return address;
    }
    uint32_t put(uint32_t address, const std::u16string& text)
    {
        std::memcpy(host(address), text.c_str(), 2 * (text.size() + 1));
        return address;
    }
    void put32(uint32_t address, uint32_t value) { std::memcpy(host(address), &value, 4); }
    void put64(uint32_t address, uint64_t value) { std::memcpy(host(address), &value, 8); }
    uint32_t get32(uint32_t address) const
    {
        uint32_t value;
        std::memcpy(&value, host(address), 4);
        return value;
    }
    uint64_t get64(uint32_t address) const
    {
        uint64_t value;
        std::memcpy(&value, host(address), 8);
        return value;
    }
    std::vector<uint16_t> get16s(uint32_t address, size_t count) const
    {
        std::vector<uint16_t> values(count);
        std::memcpy(values.data(), host(address), 2 * count);
        return values;
    }
    std::string text(uint32_t address) const { return reinterpret_cast<const char*>(host(address)); }
    std::u16string wide_text(uint32_t address) const { return reinterpret_cast<const char16_t*>(host(address)); }
    std::string bytes(uint32_t address, size_t count) const
    {
        return std::string(reinterpret_cast<const char*>(host(address)), count);
    }
    uint32_t last_error() const { return thread->last_error; }

    windows_process_t::reservation_t buffers;
    std::string report;
};

} // namespace windows_test
