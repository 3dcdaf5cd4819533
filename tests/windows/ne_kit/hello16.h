#pragma once

// HELLO16.EXE and HELLO16L.DLL, made by the kit from the nasm bodies in
// programs/: a program that writes what its task start, KERNEL and
// DOS3CALL gave it to RESULT.TXT and exits. A test target that includes
// this assembles the bodies with velmox_nasm_header.

#include "tests/windows/ne_kit/assembled.h"

#include "programs/hello16_data.h"
#include "programs/hello16_main.h"
#include "programs/hello16l_entry.h"
#include "programs/hello16l_exports.h"

#include <string>

namespace ne_kit {

inline constexpr uint16_t hello16l_heap = 0x123;
inline constexpr const char* hello16_resource = "hello resource";

inline module_t hello16_program()
{
    module_t program;
    program.name = "HELLO16";
    segment_t data = assembled(programs::hello16_data, segment_t::data, 0x800);
    program.segments = {assembled(programs::hello16_main), data};
    program.data_segment = 2;
    program.stack_size = 0x1000;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    const std::string text = hello16_resource;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    program.resources = {{0x800A, "", 0x8001, "", bytes}};
    return program;
}

inline module_t hello16_library()
{
    module_t library;
    library.name = "HELLO16L";
    library.flags = module_t::library;
    library.segments = {assembled(programs::hello16l_entry), assembled(programs::hello16l_exports),
                        data(std::vector<uint8_t>(8, 0), 0x100)};
    library.data_segment = 3;
    library.heap_size = hello16l_heap;
    library.cs_ip = 0x00010000;
    library.entries = {{2, 0}};
    library.resident_names = {{"LIBINFO", 1}};
    return library;
}

} // namespace ne_kit
