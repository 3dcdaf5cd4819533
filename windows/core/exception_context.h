#pragma once

#include <cstdint>

namespace windows {

// The i386 CONTEXT as exception dispatch and unwinding write it: its first
// 204 bytes, up to SegSs, with the debug registers and the floating-point
// area left zero.
inline constexpr uint32_t context_size = 204;
inline constexpr uint32_t context_i386_full = 0x10007;

// Its fields, in dwords from the CONTEXT's start.
enum context_field_t : uint32_t {
    context_flags = 0,
    seg_gs = 140 / 4,
    seg_fs,
    seg_es,
    seg_ds,
    ctx_edi,
    ctx_esi,
    ctx_ebx,
    ctx_edx,
    ctx_ecx,
    ctx_eax,
    ctx_ebp,
    ctx_eip,
    seg_cs,
    ctx_eflags,
    ctx_esp,
    seg_ss,
};

} // namespace windows
