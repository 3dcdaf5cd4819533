#pragma once

// MEMTEST.EXE and MEMLIB.DLL, made by the kit from the nasm bodies in
// programs/: a program that exercises KERNEL's memory rows, the library's
// exports and its own segments, and leaves its results in DGROUP. A test
// target that includes this assembles the bodies with velmox_nasm_header.

#include "tests/windows/ne_kit/assembled.h"

#include "programs/memlib_entry.h"
#include "programs/memlib_exports.h"
#include "programs/memtest_main.h"
#include "programs/memtest_routine.h"

namespace ne_kit {

// The offsets of memtest.inc.
struct memtest_results_t {
    static constexpr uint16_t instance = 0x10, psp = 0x12, handle = 0x14, lock_offset = 0x16, lock_selector = 0x18,
                              tiles = 0x1A, copy = 0x22, local_init = 0x26, local = 0x28, freed = 0x2A,
                              lib_name = 0x2C, lib_ordinal = 0x2E, fixed = 0x30, moved = 0x32, moved_cs = 0x34,
                              done = 0x36;
};
inline constexpr uint16_t memtest_stack_pointer = 0x2000;
inline constexpr uint16_t memlib_heap = 0x123;

// Code 1 starts it; code 2 (moveable) and code 3 (fixed) hold the routines
// of entries 2 and 1; DGROUP is segment 4.
inline module_t memtest_program()
{
    module_t program;
    program.name = "MEMTEST";
    segment_t moved = assembled(programs::memtest_routine);
    moved.moveable = true;
    program.segments = {assembled(programs::memtest_main), moved, assembled(programs::memtest_routine),
                        data(std::vector<uint8_t>(0x40, 0), 0x1000)};
    program.data_segment = 4;
    program.stack_size = 0x1000;
    program.heap_size = 0x400;
    program.cs_ip = 0x00010000;
    program.entries = {{3, 0}, {2, 0, true, true}};
    return program;
}

// Data word 0 is 4C4Dh ("ML"); the entry keeps DI and CX at 2 and 4.
inline module_t memlib_library()
{
    module_t library;
    library.name = "MEMLIB";
    library.flags = module_t::library;
    std::vector<uint8_t> data_bytes(0x10, 0);
    data_bytes[0] = 0x4D;
    data_bytes[1] = 0x4C;
    library.segments = {assembled(programs::memlib_entry), assembled(programs::memlib_exports),
                        data(data_bytes, 0x100)};
    library.data_segment = 3;
    library.heap_size = memlib_heap;
    library.cs_ip = 0x00010000;
    library.entries = {{2, 0}, {2, 0x20}};
    library.resident_names = {{"LIBVALUE", 1}, {"LIBINSTANCE", 2}};
    return library;
}

} // namespace ne_kit
