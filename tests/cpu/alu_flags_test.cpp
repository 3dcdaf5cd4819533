// Results and flag bytes of the eight binary operations: a table of edge
// cases on both computations (the host's instruction and the definition),
// and on x86-64 both against the host's own flags for random operands.

#include <gtest/gtest.h>

#include <random>

#include "tests/cpu/alu_cases.h"

namespace i386::testing {
namespace {

// The same table goes through arith_image and portable_image, so a row that fails on just one of
// them points at that computation and not at the expected values.
TEST(alu_flags, edge_cases_on_both_computations)
{
    for (bool portable : {false, true})
        for (const flag_case_t& c : flag_cases) {
            SCOPED_TRACE(::testing::Message() << (portable ? "portable " : "host ") << "op " << unsigned(c.op)
                                              << " bits " << c.bits << std::hex << " d " << c.d << " s " << c.s);
            const alu::arith_result_t result = image_of(c.op, c.bits, c.d, c.s, c.flags_in, portable);
            EXPECT_EQ(result.value, c.r);
            EXPECT_EQ(unsigned(result.arith()), unsigned(c.arith));
            // OF is kept apart from the flag byte, as 0 or 1, because its place in the flags
            // register is bit 11, beyond a byte.
            EXPECT_EQ(unsigned(result.of()), unsigned(c.of));
        }
}

// FFh + 01h in 8 bits and 0 - FFFFh - 1 in 16 bits both give 0 with CF, AF, ZF and PF set (57h).
// Junk above the width must change neither the value nor the flags, and each computation gets one
// of the two cases.
TEST(alu_flags, high_bits_of_the_operands_play_no_part)
{
    // 8- and 16-bit operands come from 32-bit registers.
    const alu::arith_result_t narrow = alu::arith_image<op_t::add, 8>(0x123456FF, 0xABCDEF01, 0);
    EXPECT_EQ(narrow.value, 0u);
    EXPECT_EQ(narrow.arith(), 0x57);
    const alu::arith_result_t word = alu::portable_image<op_t::sbb, 16>(0xFFFF0000, 0x1234FFFF, 1);
    EXPECT_EQ(word.value, 0u);
    EXPECT_EQ(word.arith(), 0x57);
}

#if defined(__x86_64__)

// The value is cut to the operand width; the flags are the whole register as PUSHFQ stored it.
struct host_result_t {
    uint32_t value;
    uint64_t flags;
};

// The host's instruction with CF set as given; its flags through PUSHF.
template <op_t op, unsigned bits>
host_result_t host_run(uint32_t a, uint32_t b, bool carry)
{
    uint64_t flags;
// CMPB $1 borrows when the carry operand is 0, and CMC inverts that, so CF ends up equal to the
// operand. Nothing that touches flags may come between CMC and the tested instruction, or between
// that and PUSHFQ. The flags output is written last, after every input has been read, so it may
// share a register with one.
#define VX_HOST(insn, width)                                                                      \
    asm("cmpb $1, %b[c]\n\tcmc\n\t" insn " %" width "[b], %" width "[a]\n\tpushfq\n\tpopq %[f]"  \
        : [a] "+r"(a), [f] "=r"(flags)                                                            \
        : [b] "r"(b), [c] "r"(uint32_t(carry))                                                    \
        : "cc")
// The suffix picks the instruction size and the modifier the matching register name: k for 32
// bits, w for 16, b for 8. The do-while makes each use one statement, which the else-if chain
// below needs.
#define VX_HOST_WIDTHS(insn)                                                                      \
    do {                                                                                          \
        if constexpr (bits == 32) VX_HOST(insn "l", "k");                                         \
        else if constexpr (bits == 16) VX_HOST(insn "w", "w");                                    \
        else VX_HOST(insn "b", "b");                                                              \
    } while (0)
    if constexpr (op == op_t::add) VX_HOST_WIDTHS("add");
    else if constexpr (op == op_t::or_) VX_HOST_WIDTHS("or");
    else if constexpr (op == op_t::adc) VX_HOST_WIDTHS("adc");
    else if constexpr (op == op_t::sbb) VX_HOST_WIDTHS("sbb");
    else if constexpr (op == op_t::and_) VX_HOST_WIDTHS("and");
    else if constexpr (op == op_t::sub) VX_HOST_WIDTHS("sub");
    else VX_HOST_WIDTHS("xor");
#undef VX_HOST_WIDTHS
#undef VX_HOST
    // An 8- or 16-bit instruction leaves the rest of the register as it was, so the old upper bits
    // are masked off.
    return {a & alu::width_mask<bits>, flags};
}

template <op_t op, unsigned bits>
void check_against_host(std::mt19937& rng)
{
    // Extremes of the width, then random values.
    constexpr uint32_t mask = alu::width_mask<bits>, sign = 1u << (bits - 1);
    // For 8 bits these are 0, 1, 0Fh, 10h, 7Fh, 80h, 81h, FEh and FFh: the points around the
    // nibble carry, the sign change and the wrap. Paired with each other they give 81 cases ahead
    // of the 4000 random ones.
    const uint32_t edges[] = {0, 1, 0xF, 0x10, sign - 1, sign, sign + 1, mask - 1, mask};
    std::vector<std::pair<uint32_t, uint32_t>> operands;
    for (uint32_t a : edges)
        for (uint32_t b : edges)
            operands.emplace_back(a, b);
    for (unsigned i = 0; i < 4000; i++)
        operands.emplace_back(rng() & mask, rng() & mask);
    // Flags the i386 defines for the operation: AF only for add and subtract.
    const uint64_t compared = alu::is_logic<op> ? 0x8C5 : 0x8D5;
    // 02h has CF and AF clear, 13h has both set, so each pair runs with and without a carry and
    // with both values of an AF to be kept.
    for (const auto& [a, b] : operands)
        for (uint8_t in : {uint8_t(0x02), uint8_t(0x13)}) {
            const host_result_t host = host_run<op, bits>(a, b, in & 1);
            for (const alu::arith_result_t image :
                 {alu::arith_image<op, bits>(a, b, in), alu::portable_image<op, bits>(a, b, in)}) {
                // OF moves to bit 11, where the host's flags have it, so one mask compares
                // everything.
                const uint64_t ours = image.arith() | uint64_t(image.of()) << 11;
                // A failed ASSERT leaves only this function, so one mismatch ends this width and
                // the caller still runs the next.
                ASSERT_EQ(image.value, host.value) << std::hex << a << " " << b;
                ASSERT_EQ(ours & compared, host.flags & compared) << std::hex << a << " " << b << " in " << unsigned(in);
                // Bit 1 must be set and bits 3 and 5 clear; the mask used against the host leaves
                // these out.
                ASSERT_EQ(image.arith() & 0x2A, 0x02);
                ASSERT_LE(image.of(), 1);
                // The host's AF is not compared after a logic operation, so it is checked here
                // against the incoming flags instead.
                if constexpr (alu::is_logic<op>)
                    ASSERT_EQ(image.arith() & 0x10, in & 0x10);
            }
        }
}

template <op_t op>
void check_widths_against_host(std::mt19937& rng)
{
    SCOPED_TRACE(::testing::Message() << "op " << unsigned(op));
    check_against_host<op, 8>(rng);
    check_against_host<op, 16>(rng);
    check_against_host<op, 32>(rng);
}

TEST(alu_flags, both_computations_agree_with_the_host_on_every_defined_flag)
{
    // The fixed seed makes a failure repeatable. One generator serves all the calls, so reordering
    // them changes the operands each one gets.
    std::mt19937 rng(30);
    check_widths_against_host<op_t::add>(rng);
    check_widths_against_host<op_t::or_>(rng);
    check_widths_against_host<op_t::adc>(rng);
    check_widths_against_host<op_t::sbb>(rng);
    check_widths_against_host<op_t::and_>(rng);
    check_widths_against_host<op_t::sub>(rng);
    check_widths_against_host<op_t::xor_>(rng);
}

#endif

} // namespace
} // namespace i386::testing
