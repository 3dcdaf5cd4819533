#pragma once

// The guest's rounding control in the host's SSE arithmetic. The doubles of
// the x87 registers are computed with scalar SSE, so only the RC bits of
// MXCSR (13-14, encoded as the x87's RC, bits 10-11) follow the guest; the
// host's own x87 control word is never touched. `scratch[0]` holds the
// MXCSR image in force during a run.

#include <atomic>
#include <cstdint>

#include "cpu/i386.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace i386 {

inline uint32_t with_guest_rounding(uint32_t mxcsr, uint16_t control_word)
{
    return (mxcsr & ~0x6000u) | uint32_t(control_word & 0x0C00) << 3;
}

inline uint32_t host_float_control()
{
#if defined(__x86_64__)
    return _mm_getcsr();
#else
    return uint32_t(std::fegetround());
#endif
}

// The writes are fenced so that no floating-point operation moves across.
inline void set_host_float_control(uint32_t image)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
#if defined(__x86_64__)
    _mm_setcsr(image);
#else
    std::fesetround(int(image));
#endif
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// After a write of `fpu_cw` inside a run.
inline void install_guest_rounding(i386_t* cpu)
{
#if defined(__x86_64__)
    const uint32_t image = with_guest_rounding(uint32_t(cpu->scratch[0]), cpu->fpu_cw);
#else
    static constexpr int modes[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    const uint32_t image = uint32_t(modes[(cpu->fpu_cw >> 10) & 3]);
#endif
    cpu->scratch[0] = image;
    set_host_float_control(image);
}

} // namespace i386
