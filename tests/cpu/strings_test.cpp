// The string instructions in every block: direction, repeat ends, the
// repeat prefixes among others, budget and the 16-bit index wrap.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

TEST(strings, movs_and_stos_follow_the_direction_flag)
{
    for_each_block([](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8;
        b.write32(0x2000, 0x11223344);
        b.cpu().regs[ESI] = 0x2000;
        b.cpu().regs[EDI] = 0x3000;
        b.cpu().flags_dir = -1;
        EXPECT_EQ(b.run({0xA5}), 0u);
        EXPECT_EQ(b.read(0x3000, b.op_bits), b.by_width(0x11223344u, 0x3344u));
        EXPECT_EQ(b.cpu().regs[ESI], 0x2000 - size);
        EXPECT_EQ(b.cpu().regs[EDI], 0x3000 - size);
        b.cpu().flags_dir = 1;
        b.cpu().regs[EAX] = 0xAB;
        b.cpu().regs[ECX] = 3;
        EXPECT_EQ(b.run({0xF3, 0xAA}, 3), 0u);  // REP STOSB
        EXPECT_EQ(b.read(0x3000 - size, 8), 0xABu);
        EXPECT_EQ(b.read(0x3000 - size + 2, 8), 0xABu);
        EXPECT_EQ(b.cpu().regs[ECX], 0u);
        EXPECT_EQ(b.cpu().regs[EDI], 0x3000 - size + 3);
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
    });
}

TEST(strings, repe_and_repne_stop_on_their_condition)
{
    for_each_block([](block_cpu_t& b) {
        b.write(0x2000, {'a', 'b', 'A', 'd', 'e'});
        b.write(0x3000, {'a', 'b', 'B', 'd', 'e'});
        b.cpu().regs[ESI] = 0x2000;
        b.cpu().regs[EDI] = 0x3000;
        b.cpu().regs[ECX] = 5;
        EXPECT_EQ(b.run({0xF3, 0xA6}, 10), 0u);  // REPE CMPSB stops at the third byte
        EXPECT_EQ(b.cpu().regs[ECX], 2u);
        EXPECT_EQ(b.cpu().regs[ESI], 0x2003u);
        EXPECT_EQ(b.cpu().flags_arith, 0x97);  // SF AF PF CF
        EXPECT_EQ(b.cpu().flags_of, 0);
        b.write(0x3000, {'x', 'y', 'z', 0, 'q'});
        b.cpu().regs[EAX] = 0;
        b.cpu().regs[EDI] = 0x3000;
        b.cpu().regs[ECX] = 10;
        EXPECT_EQ(b.run({0xF2, 0xAE}, 10), 0u);  // REPNE SCASB finds the zero
        EXPECT_EQ(b.cpu().regs[ECX], 6u);
        EXPECT_EQ(b.cpu().regs[EDI], 0x3004u);
        EXPECT_TRUE(b.cpu().flags_arith & 0x40);
    });
}

// The prefix right before the opcode decides; one further away comes
// through the prefix bits, and F3h's REPE bit stays.
TEST(strings, repeat_prefixes_among_others)
{
    struct case_t {
        std::vector<uint8_t> code;
        uint32_t ecx_after;
    };
    const case_t cases[] = {
        {{0xF2, 0xF3, 0xA6}, 2},        // REPE: stops at the differing third byte
        {{0xF3, 0xF2, 0xA6}, 4},        // REPNE: stops at the first, equal byte
        {{0xF3, 0xF2, 0x26, 0xA6}, 2},  // the REPE bit of F3h holds
        {{0xF2, 0x26, 0xA6}, 4},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const case_t& c : cases) {
            b.write(0x2000, {'a', 'b', 'A', 'd', 'e'});
            b.write(0x3000, {'a', 'b', 'B', 'd', 'e'});
            b.cpu().regs[ESI] = 0x2000;
            b.cpu().regs[EDI] = 0x3000;
            b.cpu().regs[ECX] = 5;
            EXPECT_EQ(b.run(c.code, 10), 0u);
            EXPECT_EQ(b.cpu().regs[ECX], c.ecx_after) << int(c.code[0]) << " " << int(c.code[1]);
        }
        // F3 26 A4 repeats with the source in ES (base 0 here as well).
        b.write(0x2000, {1, 2, 3});
        b.cpu().regs[ESI] = 0x2000;
        b.cpu().regs[EDI] = 0x4000;
        b.cpu().regs[ECX] = 3;
        EXPECT_EQ(b.run({0xF3, 0x26, 0xA4}, 10), 0u);
        EXPECT_EQ(b.read(0x4002, 8), 3u);
        EXPECT_EQ(b.cpu().regs[ECX], 0u);
    });
}

// A–D charge a unit per element and one for ECX 0; E/F batch MOVS and
// STOS at a unit per element and nothing for ECX 0.
TEST(strings, budget_of_repeated_moves)
{
    for_each_block([](block_cpu_t& b) {
        b.cpu().regs[ECX] = 0;
        EXPECT_EQ(b.run({0xF3, 0xA4}, 1), 0u);
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length + (b.flat ? 1 : 0));
        b.cpu().regs[ECX] = 5;
        b.cpu().regs[EDI] = 0x3000;
        b.cpu().regs[EAX] = 0x5A;
        EXPECT_EQ(b.run({0xF3, 0xAA}, 3), 0u);
        EXPECT_EQ(b.cpu().regs[ECX], 2u);
        EXPECT_EQ(b.cpu().regs[EDI], 0x3003u);
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
        // An overlap replicates, in the batch too.
        b.write(0x5000, {7, 0, 0, 0});
        b.cpu().regs[ESI] = 0x5000;
        b.cpu().regs[EDI] = 0x5001;
        b.cpu().regs[ECX] = 3;
        EXPECT_EQ(b.run({0xF3, 0xA4}, 10), 0u);
        EXPECT_EQ(b.read32(0x5000), 0x07070707u);
    });
}

TEST(strings, the_last_override_wins)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat)
            return;
        b.cpu().seg[ES].base = 0x1000;
        b.write(0x2000, {1});
        b.write(0x3000, {2});
        b.cpu().regs[ESI] = 0x2000;
        EXPECT_EQ(b.run({0x3E, 0x26, 0xAC}), 0u);
        EXPECT_EQ(b.cpu().regs[EAX] & 0xFF, 2u);
        b.cpu().regs[ESI] = 0x2000;
        EXPECT_EQ(b.run({0x26, 0x3E, 0xAC}), 0u);
        EXPECT_EQ(b.cpu().regs[EAX] & 0xFF, 1u);
    });
}

TEST(strings, sixteen_bit_indexes_wrap_at_64k)
{
    for_each_block([](block_cpu_t& b) {
        if (b.addr_bits == 32)
            return;
        b.write(0xFFFF, {0x42});
        b.cpu().regs[ESI] = 0x1234FFFF;
        b.cpu().regs[EDI] = 0x56783000;
        b.cpu().regs[ECX] = 0xABCD0001;
        EXPECT_EQ(b.run({0xF3, 0xA4}, 2), 0u);
        EXPECT_EQ(b.read(0x3000, 8), 0x42u);
        EXPECT_EQ(b.cpu().regs[ESI], 0x12340000u);
        EXPECT_EQ(b.cpu().regs[EDI], 0x56783001u);
        EXPECT_EQ(b.cpu().regs[ECX], 0xABCD0000u);
    });
}

} // namespace
} // namespace i386::testing
