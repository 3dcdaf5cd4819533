#pragma once

// A hand-built 16-bit process for the NE loader: a paged CPU, a zeroed
// descriptor block, the emulated 16-bit modules, and drive D: over a fresh
// folder where the tests write the kit's modules.

#include "tests/fs/fs_test_support.h"
#include "tests/windows/core/loader_support.h"
#include "tests/windows/core/process_fixture.h"
#include "tests/windows/ne_kit/ne_kit.h"

#include "windows/core/ldt.h"
#include "windows/core/module.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace windows_test {

class ne_fixture_t : public process_fixture_t {
protected:
    ne_fixture_t() { drives.mount("D:", folder.root, "", 0, false); }

    windows::windows_process_t& make_process()
    {
        process = add_process(0, true);
        p().descriptor_tables = descriptor_block.data();
        p().current_directory = "D:\\";
        p().create_api_stubs();
        return p();
    }
    windows::windows_process_t& p() { return *process->process; }

    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream file(folder / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    windows::module_t* load(const std::string& name, const ne_kit::module_t& module, uint32_t flags = 0)
    {
        write(name, module.build());
        return p().ne_load(dospath_t(name.c_str()), flags);
    }

    // The two dwords of an LDT descriptor.
    uint64_t descriptor(uint16_t selector) const
    {
        uint64_t value;
        std::memcpy(&value, descriptor_block.data() + windows::ldt_t::table_offset + (selector & 0xFFF8), 8);
        return value;
    }
    static uint32_t descriptor_base(uint64_t d)
    {
        return uint32_t((d >> 16) & 0xFFFFFF) | uint32_t(d >> 56) << 24;
    }
    static uint32_t descriptor_limit(uint64_t d) { return uint32_t(d & 0xFFFF) | uint32_t((d >> 48) & 0xF) << 16; }
    static uint8_t descriptor_access(uint64_t d) { return uint8_t(d >> 40); }

    // The guest bytes at a selector's base.
    std::vector<uint8_t> segment_bytes(uint16_t selector, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        p().cpu->memory_read_block(bytes.data(), descriptor_base(descriptor(selector)), size, false);
        return bytes;
    }
    uint16_t word_at(uint16_t selector, uint32_t offset)
    {
        const std::vector<uint8_t> bytes = segment_bytes(selector, offset + 2);
        return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
    }
    uint32_t dword_at(uint16_t selector, uint32_t offset)
    {
        return word_at(selector, offset) | uint32_t(word_at(selector, offset + 2)) << 16;
    }

    // What a failed load must leave as it found.
    struct snapshot_t {
        std::vector<uint32_t> modules;
        std::vector<std::pair<uint32_t, uint32_t>> free_space;
        std::vector<uint8_t> descriptors;
        std::map<uint16_t, uint32_t> instances;
        bool operator==(const snapshot_t&) const = default;
    };
    snapshot_t snapshot()
    {
        snapshot_t state;
        for (const auto& [handle, module] : p().modules)
            state.modules.push_back(handle);
        state.free_space = joined_free_space(p().va);
        // The cursor moves on with every allocation; the entries must not.
        state.descriptors.assign(descriptor_block.begin(), descriptor_block.begin() + windows::ldt_t::cursor_offset);
        state.instances = p().instance_map16;
        return state;
    }

    fs_test::temp_folder_t folder;
    std::vector<uint8_t> descriptor_block = std::vector<uint8_t>(0x11000, 0);
    windows::live_handle_t<windows::process_t> process;
};

} // namespace windows_test
