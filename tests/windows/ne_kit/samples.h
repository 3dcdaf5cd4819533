#pragma once

// Kit modules that touch every table and relocation kind: the NE loader
// fuzzer's seeds and the DLL it finds beside them.

#include "tests/windows/ne_kit/ne_kit.h"

#include <string>
#include <utility>
#include <vector>

namespace ne_kit {

// KITDLL.DLL: a library with its data selector patched into its entries.
inline module_t kit_dll()
{
    module_t dll;
    dll.name = "KITDLL";
    dll.flags = module_t::library;
    dll.segments = {code(std::vector<uint8_t>(0x20, 0x90)), data(std::vector<uint8_t>(0x40, 0), 0x100)};
    dll.data_segment = 2;
    dll.entries = {{1, 0}, {}, {1, 0x10, true, true}};
    dll.resident_names = {{"KITENTRY", 1}};
    dll.nonresident_names = {{"KITMOVED", 3}};
    return dll;
}

// Programs (file name, module) with segments of every placement, entries,
// names, resources, imports of the emulated modules and of KITDLL, and a
// self-loader.
inline std::vector<std::pair<std::string, module_t>> sample_programs()
{
    module_t program;
    program.name = "SAMPLE";
    segment_t first = code(std::vector<uint8_t>(0x100, 0));
    first.relocations = {
        internal(source_t::far_pointer, {0x00, 0x10}, 2, 0x20),
        additive(internal(source_t::selector, {0x20}, 3, 0)),
        internal_entry(source_t::offset, {0x30}, 1),
        by_ordinal(source_t::far_pointer, {0x40}, "KERNEL", 15),
        by_name(source_t::far_pointer, {0x50}, "GDI", "SETBKCOLOR"),
        by_name(source_t::far_pointer, {0x60}, "KITDLL", "KITENTRY"),
        by_ordinal(source_t::low_byte, {0x70}, "KITDLL", 3),
        os_fixup({0x80}),
    };
    program.segments = {first, code(std::vector<uint8_t>(0x300, 0xC3), 0), data(std::vector<uint8_t>(0x80, 1), 0x800),
                        empty_code(0x100)};
    program.data_segment = 3;
    program.stack_size = 0x400;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    program.entries = {{1, 0}, {2, 0x10, true, true}};
    program.resident_names = {{"START", 1}};
    program.resources = {{0x8003, "", 0x8001, "", std::vector<uint8_t>(40, 9)},
                         {0, "CUSTOM", 0, "NAME", std::vector<uint8_t>(20, 1)}};
    module_t boot = program;
    boot.name = "BOOT";
    boot.flags = module_t::self_loading;
    module_t packed = program;
    packed.shift = 0;
    packed.resource_shift = 0;
    return {{"sample.exe", program}, {"boot.exe", boot}, {"packed.exe", packed}, {"kitdll.dll", kit_dll()}};
}

} // namespace ne_kit
