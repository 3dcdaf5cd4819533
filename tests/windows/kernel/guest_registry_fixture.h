#pragma once

// A 32-bit process of a win32 machine, with guest memory at 10000h-12FFFh
// (12000h read-only, a hole at 13000h), for the registry and profile
// bodies, which the tests call directly.

#include "tests/windows/core/process_fixture.h"

#include "windows/kernel/registry.h"

#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

constexpr uint32_t hkcu = 0x80000001;
constexpr uint32_t hklm = 0x80000002;
// Guest addresses: texts, names, the data buffer, out-arguments.
constexpr uint32_t text_at = 0x10000, name_at = 0x10400, data_at = 0x10800, out_at = 0x11000;
// The key that holds the INI files' entries.
const zul::string_t<char16_t> mapping_root =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping";

class guest_registry_fixture_t : public process_fixture_t {
protected:
    using text_t = zul::string_t<char16_t>;
    using value_t = windows::registry_t::value_t;

    void SetUp() override
    {
        holder = add_process();
        ASSERT_TRUE(i386::testing::map_pages_with_holes(*cpu()));
    }

    windows::windows_process_t& p() { return *holder->process; }
    i386::i386_t* cpu() { return holder->process->cpu; }
    windows::registry_t& registry() { return environment().registry; }

    // Guest texts: bytes or 16-bit units, with their terminator.
    uint32_t ansi(uint32_t address, const std::string& text)
    {
        cpu()->memory_write_block(address, reinterpret_cast<const uint8_t*>(text.c_str()), uint32_t(text.size() + 1),
                                  false);
        return address;
    }
    uint32_t wide(uint32_t address, const std::u16string& text)
    {
        cpu()->memory_write_block(address, reinterpret_cast<const uint8_t*>(text.c_str()),
                                  uint32_t(2 * (text.size() + 1)), false);
        return address;
    }
    void poke32(uint32_t address, uint32_t value)
    {
        cpu()->memory_write_block(address, reinterpret_cast<const uint8_t*>(&value), 4, false);
    }
    uint32_t peek32(uint32_t address)
    {
        uint32_t value = 0;
        cpu()->memory_read_block(reinterpret_cast<uint8_t*>(&value), address, 4, false);
        return value;
    }
    std::vector<uint8_t> peek(uint32_t address, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        cpu()->memory_read_block(bytes.data(), address, size, false);
        return bytes;
    }
    void fill(uint32_t address, uint32_t size, uint8_t byte = 0xEE)
    {
        const std::vector<uint8_t> bytes(size, byte);
        cpu()->memory_write_block(address, bytes.data(), size, false);
    }

    windows::live_handle_t<windows::process_t> holder;
};

} // namespace windows_test
