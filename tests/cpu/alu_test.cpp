// Flags of the first arithmetic handlers at 32 bits (the recorded vectors
// cover the 8- and 16-bit forms).

#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

using alu_test = run_fixture_t;

TEST_F(alu_test, flags_at_32_bits)
{
    struct case_t {
        std::initializer_list<uint8_t> code;
        uint32_t eax, ebx;
        uint8_t arith_before;
        uint32_t result;
        uint8_t arith, of;
    };
    const case_t cases[] = {
        {{0x40}, 0x7FFFFFFF, 0, 0x00, 0x80000000, 0x96, 1},      // INC: SF AF PF, OF, CF kept clear
        {{0x40}, 0xFFFFFFFF, 0, 0x01, 0x00000000, 0x57, 0},      // INC: ZF AF PF, CF kept set
        {{0x48}, 0x00000000, 0, 0x00, 0xFFFFFFFF, 0x96, 0},      // DEC: SF AF PF
        {{0x48}, 0x80000000, 0, 0x00, 0x7FFFFFFF, 0x16, 1},      // DEC: AF PF, OF
        {{0x01, 0xD8}, 0xFFFFFFFF, 1, 0x00, 0x00000000, 0x57, 0},  // ADD: CF ZF AF PF
        {{0x01, 0xD8}, 0x7FFFFFFF, 1, 0x00, 0x80000000, 0x96, 1},  // ADD: signed overflow
        {{0x29, 0xD8}, 0x00000000, 1, 0x00, 0xFFFFFFFF, 0x97, 0},  // SUB: borrow
        {{0x39, 0xD8}, 0x80000000, 1, 0x00, 0x80000000, 0x16, 1},  // CMP: result not stored
        {{0x2D, 0x01, 0x00, 0x00, 0x00}, 5, 0, 0x00, 4, 0x02, 0},  // SUB EAX, imm32
    };
    for (const case_t& c : cases) {
        protected_32(0x10000);
        write(0x10000, c.code);
        cpu->regs[EAX] = c.eax;
        cpu->regs[EBX] = c.ebx;
        cpu->set_sahf(0xFF);  // bits 3 and 5 must not come back
        cpu->flags_arith = uint8_t(c.arith_before | 0x02);
        units(1);
        EXPECT_EQ(cpu->regs[EAX], c.result);
        EXPECT_EQ(cpu->flags_arith, c.arith) << std::hex << c.eax;
        EXPECT_EQ(cpu->flags_of, c.of) << std::hex << c.eax;
    }
}

} // namespace
} // namespace i386::testing
