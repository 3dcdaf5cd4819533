#pragma once

// The native replacements of the code-patch table. Each does to the general
// registers, EIP and guest memory what the replaced routine does, its RET
// included, and returns what the routine would have cost in guest
// instructions along the path the input takes.
//
// The replaced routines trust their callers' pointers; the natives check
// every buffer they will touch before they change anything, and an address
// that is not committed becomes the guest's page fault at the hook, with
// the registers and the caller's buffers as they were. Only scratch stores
// below ESP may already be made; a restarted call makes them again.

#include "windows/core/code_patch.h"

namespace windows {

// The video library's reader of an 8x8 block's DCT coefficients 1 to 63.
uint32_t native_bink_dct_coefficients(i386::i386_t& cpu, zul::logger_t* channel, uint8_t* flat_memory);
// The video library's conversion of two YUV 4:2:0 rows to 32-bit pixels.
uint32_t native_bink_yuv_to_rgb32(i386::i386_t& cpu, zul::logger_t* channel, uint8_t* flat_memory);
// One game's read of a global that it is made to answer with 500.
uint32_t native_fixed_500(i386::i386_t& cpu, zul::logger_t* channel, uint8_t* flat_memory);

} // namespace windows
