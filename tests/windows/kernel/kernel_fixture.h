#pragma once

// The dispatch fixture's process (the machine's flat CPU, the export stubs,
// a calling thread and a stack) with a process heap and a page of guest
// buffers that ends at a hole: a test calls a kernel32 row through its stub
// with the argument dwords and gets EAX, or the text of the error that ended
// the run.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/dispatch/dispatch_fixture.h"
#include "tests/windows/kernel/guest_region.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace windows_test {

class kernel_fixture_t : public dispatch_fixture_t, protected guest_region_t {
protected:
    static constexpr uint32_t buffer_size = 0x4000;
    static constexpr uint8_t guard = 0xEE;
    // The region's host view, over the machine fixture's host.
    using guest_region_t::host;

    void SetUp() override
    {
        dispatch_fixture_t::SetUp();
        process().process_heap = make_heap_handle(environment(), holder.handle(), 0x20000);
        memory = process().reserve_virtual(buffer_size, 0);
        ASSERT_NE(memory.host, nullptr);
        std::memset(memory.host, guard, buffer_size);
    }

    // The process's reserved regions as {start, end}, lowest first.
    std::vector<std::pair<uint32_t, uint64_t>> reserved_regions()
    {
        std::vector<std::pair<uint32_t, uint64_t>> listed;
        const windows::range_allocator_t& va = process().va;
        for (auto block = va.next_block(0); block.end != 0; block = va.next_block(block.end))
            listed.emplace_back(block.start, block.end);
        return listed;
    }

    // The row's result; a test that expects none checks `report` after.
    uint32_t call(const char* name, std::vector<uint32_t> arguments)
    {
        const uint32_t at = stub(name);
        EXPECT_NE(at, 0u) << name;
        return call_at(at, std::move(arguments));
    }
    // The same for the stub at an address, of any DLL, called from
    // `caller`; ESP stays at the frame (the hook ends the slice before the
    // stub's return).
    uint32_t call_at(uint32_t at, const std::vector<uint32_t>& arguments, uint32_t caller = 0x401005)
    {
        const uint32_t esp = place_frame(caller, {});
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

    // The first address past the buffer page, which is not mapped.
    uint32_t hole() const { return memory.end; }
    uint32_t last_error() const { return thread->last_error; }

    std::string report;
};

} // namespace windows_test
