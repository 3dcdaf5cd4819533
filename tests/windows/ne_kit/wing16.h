#pragma once

// WING16.EXE, made by the kit from the nasm bodies in programs/: a WinG
// program that writes pixels through its bitmap's huge pointer and reads
// them back after WINGBITBLT. A test target that includes this assembles
// the bodies with velmox_nasm_header.

#include "tests/windows/ne_kit/assembled.h"

#include "programs/wing16_data.h"
#include "programs/wing16_main.h"

namespace ne_kit {

inline module_t wing16_program()
{
    module_t program;
    program.name = "WING16";
    program.segments = {assembled(programs::wing16_main), assembled(programs::wing16_data, segment_t::data, 0x800)};
    program.data_segment = 2;
    program.stack_size = 0x2000;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    return program;
}

} // namespace ne_kit
