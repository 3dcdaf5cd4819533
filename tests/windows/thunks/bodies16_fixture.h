#pragma once

// The thunk fixture with the stock objects of system start and a data
// selector over 4 KiB of the stack block, for bodies that take far
// pointers to structures the test writes and reads.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "windows/core/ldt.h"
#include "windows/core/windows.h"

#include <string>

namespace windows_test {

struct bodies16_fixture_t : thunk16_fixture_t {
    static constexpr uint32_t data_at = 0x4000;

    void SetUp() override
    {
        thunk16_fixture_t::SetUp();
        environment().create_stock_objects();
        data = windows::ldt_t(descriptor_block.data()).allocate(stack.address + data_at, 0x1000, false);
    }
    void put(uint32_t offset, const void* bytes, size_t size)
    {
        std::memcpy(stack.host + data_at + offset, bytes, size);
    }
    template <class T>
    T get(uint32_t offset) const
    {
        T value;
        std::memcpy(&value, stack.host + data_at + offset, sizeof value);
        return value;
    }
    std::string bytes(uint32_t offset, size_t size) const
    {
        return std::string(reinterpret_cast<const char*>(stack.host + data_at + offset), size);
    }
    uint32_t linear(uint32_t offset) const { return stack.address + data_at + offset; }

    uint16_t data = 0;
};

} // namespace windows_test
