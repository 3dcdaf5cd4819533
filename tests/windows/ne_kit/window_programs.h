#pragma once

// WIN16.EXE and WING16.EXE, made by the kit from the nasm bodies in
// programs/: a window program that logs its messages and paint results,
// and a WinG program that writes pixels through its bitmap's huge pointer
// and reads them back after WINGBITBLT, each leaving RESULT.TXT. A test
// target that includes this assembles the bodies with velmox_nasm_header.

#include "tests/windows/ne_kit/assembled.h"

#include "programs/win16_data.h"
#include "programs/win16_main.h"
#include "programs/wing16_data.h"
#include "programs/wing16_main.h"

#include <span>

namespace ne_kit {

// A code segment and 800h bytes of automatic data, started at 1:0000.
inline module_t kit_program(const char* name, std::span<const uint8_t> code, std::span<const uint8_t> automatic)
{
    module_t program;
    program.name = name;
    program.segments = {assembled(code), assembled(automatic, segment_t::data, 0x800)};
    program.data_segment = 2;
    program.stack_size = 0x2000;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    return program;
}

inline module_t win16_program() { return kit_program("WIN16", programs::win16_main, programs::win16_data); }

inline module_t wing16_program() { return kit_program("WING16", programs::wing16_main, programs::wing16_data); }

} // namespace ne_kit
