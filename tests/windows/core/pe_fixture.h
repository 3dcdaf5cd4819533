#pragma once

// A win32 process with its emulated DLLs whose drive D: holds the PE
// programs and DLLs built from pe/, and E: a fresh folder for damaged
// copies of them.

#include "tests/fs/fs_test_support.h"
#include "tests/windows/core/process_fixture.h"
#include "tests/windows/core/loader_support.h"

#include "cpu/guest_access.h"
#include "windows/core/module.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace windows_test {

class pe_fixture_t : public process_fixture_t {
protected:
    pe_fixture_t()
    {
        drives.mount("D:", VELMOX_PE_FIXTURES, "", 0, false);
        drives.mount("E:", copies.root, "", 0, false);
    }

    // On a flat CPU, or on a paged one (a 32-bit process all the same).
    windows::windows_process_t& make_process(bool flat = true)
    {
        i386::i386_t* cpu = i386::i386_t::create(&cpu_host, flat ? 0 : 0x100000, flat);
        process = add_loader_process(environment(), *cpu, "D:\\");
        return *process->process;
    }
    windows::windows_process_t& p() { return *process->process; }

    static std::vector<uint8_t> fixture(const std::string& name)
    {
        std::ifstream file(std::string(VELMOX_PE_FIXTURES) + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Writes the bytes to E: and gives the file's path there.
    dospath_t write_copy(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream file(copies / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dospath_t(("E:\\" + name).c_str());
    }

    static uint32_t get32(const std::vector<uint8_t>& bytes, size_t offset)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
    static void put(std::vector<uint8_t>& bytes, size_t offset, std::initializer_list<uint8_t> values)
    {
        for (uint8_t value : values)
            bytes.at(offset++) = value;
    }
    static void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        put(bytes, offset, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
    }
    // Where the first occurrence of the text (with its NUL) starts.
    static size_t find_text(const std::vector<uint8_t>& bytes, const std::string& text)
    {
        const auto at = std::search(bytes.begin(), bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
        EXPECT_NE(at, bytes.end()) << text;
        return size_t(at - bytes.begin());
    }

    // Offsets in a file: the PE signature, the optional header, the
    // section table.
    struct layout_t {
        size_t pe;
        size_t optional;
        size_t sections;
        uint16_t section_count;
    };
    static layout_t layout(const std::vector<uint8_t>& bytes)
    {
        const size_t pe = get32(bytes, 0x3C);
        const uint16_t optional_size = uint16_t(get32(bytes, pe + 0x14));
        return {pe, pe + 0x18, pe + 0x18 + optional_size, uint16_t(get32(bytes, pe + 6))};
    }
    // The file offset of an RVA, through the section table.
    static size_t file_offset(const std::vector<uint8_t>& bytes, uint32_t rva)
    {
        const layout_t at = layout(bytes);
        for (uint16_t k = 0; k < at.section_count; ++k) {
            const size_t section = at.sections + 40 * k;
            const uint32_t address = get32(bytes, section + 12);
            if (rva >= address && rva < address + get32(bytes, section + 16))
                return get32(bytes, section + 20) + (rva - address);
        }
        ADD_FAILURE() << "RVA " << rva << " lies in no section";
        return 0;
    }
    static uint32_t directory_rva(const std::vector<uint8_t>& bytes, uint32_t index)
    {
        return get32(bytes, layout(bytes).optional + 0x60 + 8 * index);
    }

    uint32_t guest32(uint32_t address)
    {
        i386::i386_t& cpu = *p().cpu;
        return cpu.flat ? i386::guest_read<32, 4>(cpu, address) : i386::guest_read<32, 0>(cpu, address);
    }

    // What a load that fails must leave as it found.
    std::vector<std::pair<uint32_t, uint32_t>> free_space() { return joined_free_space(p().va); }

    fs_test::temp_folder_t copies;
    windows::live_handle_t<windows::process_t> process;
};

} // namespace windows_test
