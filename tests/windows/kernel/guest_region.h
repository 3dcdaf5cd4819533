/*
 * Translates between guest addresses and host pointers for one reserved block, so that tests can
 * prepare call arguments and inspect results without running guest code. A fixture must fill
 * `memory` in its SetUp before any other member is used. Tests then pick offsets, turn them into
 * addresses with `at`, and the accessors reach the bytes through `host`.
 */
#pragma once

// A test's region of guest memory, reserved by the fixture, written and read
// through its host view: an address `offset` bytes in, strings and words
// put, read back and compared.

#include "windows/core/windows_process.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

struct guest_region_t {
    uint32_t at(uint32_t offset) const { return memory.address + offset; }
    // The address must lie inside the region, since only its distance from the region's start is
    // used.
    uint8_t* host(uint32_t address) const { return memory.host + (address - memory.address); }

    // Copies the terminator too and returns the address, so a call can stand directly in an
    // argument list.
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
        // Copying the bytes lets the address have any alignment.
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
    // Stops at the first NUL, so the text must be terminated; `bytes` takes a count and keeps
    // NULs.
    std::string text(uint32_t address) const { return reinterpret_cast<const char*>(host(address)); }
    std::u16string wide_text(uint32_t address) const { return reinterpret_cast<const char16_t*>(host(address)); }
    std::string bytes(uint32_t address, size_t count) const
    {
        return std::string(reinterpret_cast<const char*>(host(address)), count);
    }

    windows::windows_process_t::reservation_t memory;
};

} // namespace windows_test
