// The register and accumulator forms of the eight operations in all six
// blocks: which operand is the destination, the width, the kept high bits,
// CMP's missing write, and the flags (whose values alu_flags_test checks).

#include <gtest/gtest.h>

#include "tests/cpu/alu_cases.h"
#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

// Operation 7 is CMP: it has SUB's flags, and the test does not use its value. Kinds 0 to 6 are
// cast straight to op_t, so those enumerators must keep the opcode order.
alu::arith_result_t expected(unsigned kind, unsigned bits, uint32_t d, uint32_t s, uint8_t in)
{
    return image_of(kind == 7 ? op_t::sub : op_t(kind), bits, d, s, in);
}

// Puts the low `bits` of value at bit `shift` of old and keeps the rest, as a partial register
// write does. With bits and shift both 8, old 13570FF1h and value 0Eh give the mask FF00h and the
// result 13570EF1h. bits must be at least 1, since 0 would shift by the full width.
uint32_t merge(uint32_t old, uint32_t value, unsigned bits, unsigned shift = 0)
{
    const uint32_t mask = alu::width_mask<32> >> (32 - bits) << shift;
    return (old & ~mask) | (value << shift & mask);
}

TEST(alu_register_forms, every_operation_and_direction_in_every_block)
{
    // ADD BL, AH is FFh + 0Fh = 10Eh, so EBX ends as 89AB800Eh with a carry; ADD EBX, ECX carries
    // out of bit 31 and leaves 17Eh.
    const uint32_t ebx = 0x89AB80FF, ecx = 0x7654807F, eax = 0x13570FF1;
    for (unsigned kind = 0; kind < 8; kind++)
        for (uint8_t flags_in : {uint8_t(0x02), uint8_t(0x13)})
            for_each_block([&](block_cpu_t& b) {
                SCOPED_TRACE(::testing::Message() << "operation " << kind << " flags " << unsigned(flags_in));
                const uint8_t base = uint8_t(kind * 8);
                const bool writes = kind != 7;
                const unsigned bits = b.op_bits;
                struct form_t {
                    std::vector<uint8_t> code;
                    unsigned width;
                    unsigned destination, shift;  // register and bit position of the destination
                    uint32_t d, s;
                };
                // ModRM E3h has AH in the reg field and BL in r/m, CBh has eCX and eBX; bit 1 of
                // the opcode swaps which of the two is written.
                const form_t forms[] = {
                    {{base, 0xE3}, 8, EBX, 0, ebx & 0xFF, (eax >> 8) & 0xFF},       // BL, AH
                    {{uint8_t(base + 2), 0xE3}, 8, EAX, 8, (eax >> 8) & 0xFF, ebx & 0xFF},  // AH, BL
                    {{uint8_t(base + 1), 0xCB}, bits, EBX, 0, ebx, ecx},            // eBX, eCX
                    {{uint8_t(base + 3), 0xCB}, bits, ECX, 0, ecx, ebx},            // eCX, eBX
                    {{uint8_t(base + 4), 0x81}, 8, EAX, 0, eax & 0xFF, 0x81},       // AL, imm8
                    {b.join({{uint8_t(base + 5)}, b.immediate(0x8000FFFF)}), bits, EAX, 0, eax, 0x8000FFFF},
                };
                for (const form_t& form : forms) {
                    SCOPED_TRACE(::testing::Message() << std::hex << "opcode " << unsigned(form.code[0]));
                    i386_t& cpu = b.cpu();
                    cpu.regs[EAX] = eax;
                    cpu.regs[EBX] = ebx;
                    cpu.regs[ECX] = ecx;
                    cpu.flags_arith = flags_in;
                    // OF starts set, so an operation that should clear it has to write it.
                    cpu.flags_of = 1;
                    ASSERT_EQ(b.run(form.code), 0u);
                    const alu::arith_result_t want = expected(kind, form.width, form.d & alu::width_mask<32> >> (32 - form.width),
                                                              form.s & alu::width_mask<32> >> (32 - form.width), flags_in);
                    // Indexed by register number; slot 2, EDX, is not checked.
                    const uint32_t before[] = {eax, ecx, 0, ebx};
                    for (unsigned r : {EAX, ECX, EBX}) {
                        const uint32_t value = writes && r == form.destination
                                                   ? merge(before[r], want.value, form.width, form.shift)
                                                   : before[r];
                        EXPECT_EQ(cpu.regs[r], value) << "register " << r;
                    }
                    EXPECT_EQ(cpu.flags_arith, want.arith());
                    EXPECT_EQ(cpu.flags_of, want.of());
                    EXPECT_EQ(cpu.eip, block_cpu_t::code_address + b.length);
                }
            });
}

} // namespace
} // namespace i386::testing
