#pragma once

// Runs one host instruction with a chosen EFLAGS image and returns the
// flags it leaves, for differential tests of the handlers (x86-64 only).
// The stack pointer steps over the red zone around the push and pop.

#include <cstdint>

#define VX_HOST_WITH_FLAGS(instruction, flags_in, flags_out, ...)                                    \
    asm volatile("lea -128(%%rsp), %%rsp\n\tpushq %[host_in]\n\tpopfq\n\t" instruction               \
                 "\n\tpushfq\n\tpopq %[host_out]\n\tlea 128(%%rsp), %%rsp"                           \
                 : [host_out] "=&r"(flags_out) __VA_ARGS__                                           \
                 : [host_in] "r"(uint64_t(flags_in))                                                 \
                 : "cc", "memory")

namespace i386::testing {

// CF, PF, AF, ZF, SF and OF of an EFLAGS image.
inline constexpr uint32_t status_flags = 0x8D5;

} // namespace i386::testing
