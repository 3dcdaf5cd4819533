// The MMX instructions in all six blocks against the host's own: every
// operation in its register and memory forms over random operands and lane
// edges, shift counts 0-70 from a register, from memory and from an
// immediate, the moves, EMMS and the invalid forms.

#include <mmintrin.h>

#include <cstring>
#include <random>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

using bytes_t = std::vector<uint8_t>;

constexpr uint32_t data = 0x2000;

using host_t = uint64_t (*)(uint64_t d, uint64_t s);

// Wraps a two-operand intrinsic in a lambda without captures, which converts to host_t. The result
// is taken into an integer before _mm_empty, which must follow each use because the host's MMX
// registers share the x87 state; without it later floating-point code could find the register
// stack full.
#define VX_HOST(intrinsic)                                                                        \
    [](uint64_t d, uint64_t s) {                                                                  \
        const uint64_t r = uint64_t(_mm_cvtm64_si64(intrinsic(_mm_cvtsi64_m64(int64_t(d)), _mm_cvtsi64_m64(int64_t(s))))); \
        _mm_empty();                                                                              \
        return r;                                                                                 \
    }

struct operation_t {
    // The byte after 0F.
    uint8_t opcode;
    host_t host;
};

// The first argument is both destination and left operand, which matters where order counts: PANDN
// (0xDF) inverts d, and the packs take their low half from d. 0x6F is a plain load, so it ignores
// d and needs no intrinsic.
const operation_t operations[] = {
    {0x60, VX_HOST(_mm_unpacklo_pi8)},  {0x61, VX_HOST(_mm_unpacklo_pi16)}, {0x62, VX_HOST(_mm_unpacklo_pi32)},
    {0x63, VX_HOST(_mm_packs_pi16)},    {0x64, VX_HOST(_mm_cmpgt_pi8)},     {0x65, VX_HOST(_mm_cmpgt_pi16)},
    {0x66, VX_HOST(_mm_cmpgt_pi32)},    {0x67, VX_HOST(_mm_packs_pu16)},    {0x68, VX_HOST(_mm_unpackhi_pi8)},
    {0x69, VX_HOST(_mm_unpackhi_pi16)}, {0x6A, VX_HOST(_mm_unpackhi_pi32)}, {0x6B, VX_HOST(_mm_packs_pi32)},
    {0x6F, [](uint64_t, uint64_t s) { return s; }},
    {0x74, VX_HOST(_mm_cmpeq_pi8)},     {0x75, VX_HOST(_mm_cmpeq_pi16)},    {0x76, VX_HOST(_mm_cmpeq_pi32)},
    {0xD1, VX_HOST(_mm_srl_pi16)},      {0xD2, VX_HOST(_mm_srl_pi32)},      {0xD3, VX_HOST(_mm_srl_si64)},
    {0xD5, VX_HOST(_mm_mullo_pi16)},    {0xD8, VX_HOST(_mm_subs_pu8)},      {0xD9, VX_HOST(_mm_subs_pu16)},
    {0xDB, VX_HOST(_mm_and_si64)},      {0xDC, VX_HOST(_mm_adds_pu8)},      {0xDD, VX_HOST(_mm_adds_pu16)},
    {0xDF, VX_HOST(_mm_andnot_si64)},   {0xE1, VX_HOST(_mm_sra_pi16)},      {0xE2, VX_HOST(_mm_sra_pi32)},
    {0xE5, VX_HOST(_mm_mulhi_pi16)},    {0xE8, VX_HOST(_mm_subs_pi8)},      {0xE9, VX_HOST(_mm_subs_pi16)},
    {0xEB, VX_HOST(_mm_or_si64)},       {0xEC, VX_HOST(_mm_adds_pi8)},      {0xED, VX_HOST(_mm_adds_pi16)},
    {0xEF, VX_HOST(_mm_xor_si64)},      {0xF1, VX_HOST(_mm_sll_pi16)},      {0xF2, VX_HOST(_mm_sll_pi32)},
    {0xF3, VX_HOST(_mm_sll_si64)},      {0xF5, VX_HOST(_mm_madd_pi16)},     {0xF8, VX_HOST(_mm_sub_pi8)},
    {0xF9, VX_HOST(_mm_sub_pi16)},      {0xFA, VX_HOST(_mm_sub_pi32)},      {0xFC, VX_HOST(_mm_add_pi8)},
    {0xFD, VX_HOST(_mm_add_pi16)},      {0xFE, VX_HOST(_mm_add_pi32)},
};

// Tells the opcodes whose source is one 64-bit count applied to all lanes. They need small counts,
// because a random 64-bit value would almost always exceed the lane width and test nothing but the
// overflow result.
bool shift_by_source(uint8_t opcode)
{
    return (opcode >= 0xD1 && opcode <= 0xD3) || opcode == 0xE1 || opcode == 0xE2 || (opcode >= 0xF1 && opcode <= 0xF3);
}

// Register n occupies the first eight bytes of fpu_st[n], indexed directly and not relative to
// fpu_top. The cast only gives access to cpu(); nothing is written.
uint64_t mm(const block_cpu_t& b, unsigned n)
{
    uint64_t value;
    std::memcpy(&value, &const_cast<block_cpu_t&>(b).cpu().fpu_st[n], 8);
    return value;
}

// Replaces the eight MMX bytes alone; whatever else the fpu_st entry holds is kept.
void set_mm(block_cpu_t& b, unsigned n, uint64_t value) { std::memcpy(&b.cpu().fpu_st[n], &value, 8); }

// Random values and values made of lane edges.
std::vector<uint64_t> operands()
{
    // The edges sit at the signed and unsigned limits of bytes, words and dwords, where
    // saturation, comparison and sign handling change.
    std::vector<uint64_t> values = {
        0, ~0ull, 0x7F7F7F7F7F7F7F7Full, 0x8080808080808080ull, 0xFFFF7FFF80007FFFull, 0x8000800080008000ull,
        0x7FFFFFFF80000000ull, 0x00FF01FF80FF7F00ull, 0x0001000000010000ull, 0x0706050403020100ull,
        0x1716151413121110ull, 0xFF80010000FF7F81ull,
    };
    // The fixed seed gives the same operands on each run, so a failure can be repeated.
    std::mt19937_64 random(29);
    for (unsigned i = 0; i < 20; i++)
        values.push_back(random());
    return values;
}

TEST(mmx, every_operation_follows_the_host_in_register_and_memory_forms)
{
    const std::vector<uint64_t> values = operands();
    for_each_block([&](block_cpu_t& b) {
        for (const operation_t& operation : operations) {
            SCOPED_TRACE(::testing::Message() << "0F " << std::hex << unsigned(operation.opcode));
            const bool shift = shift_by_source(operation.opcode);
            for (size_t i = 0; i < values.size(); i++) {
                const uint64_t d = values[i];
                // With 32 values the counts run from 0 through 3 at i = 1 up to 68 at i = 31, past
                // the widest lane. For other operations 7 shares no factor with 32, so each value
                // serves once as the source, and never with itself: i = 0 pairs with index 3.
                const uint64_t s = shift ? i * 70 / values.size() + (i & 1) : values[(i * 7 + 3) % values.size()];
                const uint64_t expected = operation.host(d, s);
                SCOPED_TRACE(::testing::Message() << "d " << d << " s " << s);
                set_mm(b, 2, d);
                set_mm(b, 5, s);
                // Marker values for the x87 state, checked after the memory form, so they must
                // survive both runs.
                b.cpu().fpu_valid = 0x81;
                b.cpu().fpu_top = 3;
                // ModRM D5h is 11 010 101: register 2 is the destination and register 5 the
                // source.
                ASSERT_EQ(b.run({0x0F, operation.opcode, 0xD5}), 0u);  // mm2, mm5
                EXPECT_EQ(mm(b, 2), expected);
                EXPECT_EQ(mm(b, 5), s);
                // The register form has overwritten mm2, so the destination is restored before the
                // memory form.
                set_mm(b, 2, d);
                // Low dword first, as a little-endian 64-bit operand lies in memory.
                b.write32(data, uint32_t(s));
                b.write32(data + 4, uint32_t(s >> 32));
                ASSERT_EQ(b.run(b.join({{0x0F, operation.opcode}, b.memory_operand(2, data)})), 0u);
                EXPECT_EQ(mm(b, 2), expected);
                EXPECT_EQ(b.cpu().fpu_valid, 0x81);
                EXPECT_EQ(b.cpu().fpu_top, 3);
            }
        }
    });
}

TEST(mmx, immediate_shifts_take_the_whole_byte)
{
    struct group_t {
        uint8_t opcode;
        // The ModRM reg field selects the shift: 2 is logical right, 4 arithmetic right and 6
        // left. Opcode 0x73 has no row for 4, as MMX has no 64-bit arithmetic right shift.
        unsigned reg;
        host_t host;  // the same shift by a register count
    };
    const group_t groups[] = {
        {0x71, 2, VX_HOST(_mm_srl_pi16)}, {0x71, 4, VX_HOST(_mm_sra_pi16)}, {0x71, 6, VX_HOST(_mm_sll_pi16)},
        {0x72, 2, VX_HOST(_mm_srl_pi32)}, {0x72, 4, VX_HOST(_mm_sra_pi32)}, {0x72, 6, VX_HOST(_mm_sll_pi32)},
        {0x73, 2, VX_HOST(_mm_srl_si64)}, {0x73, 6, VX_HOST(_mm_sll_si64)},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const group_t& group : groups)
            for (unsigned count = 0; count <= 70; count += 3) {
                SCOPED_TRACE(::testing::Message() << unsigned(group.opcode) << "/" << group.reg << " by " << count);
                // Mixes negative and positive lanes at word and dword width, so arithmetic and
                // logical right shifts give different results.
                const uint64_t value = 0x8123F00F7FFF8001ull;
                set_mm(b, 6, value);
                // Register 6 is the operand: for reg 2 the ModRM byte is C6h | 10h = D6h. A count
                // such as 18 must clear a word lane in a logical shift; masked to four bits it
                // would shift by 2 instead.
                ASSERT_EQ(b.run({0x0F, group.opcode, uint8_t(0xC6 | group.reg << 3), uint8_t(count)}), 0u);
                EXPECT_EQ(mm(b, 6), group.host(value, count));
            }
        // A memory form and the members without an instruction are #UD.
        for (const bytes_t& code : {bytes_t{0x0F, 0x71, 0x06, 0, 0, 0, 0, 1}, bytes_t{0x0F, 0x73, 0xE6, 1},
                                    bytes_t{0x0F, 0x72, 0xC6, 1}}) {
            // A known value that a shift by one would change to 2 or 10.
            set_mm(b, 6, 5);
            EXPECT_EQ(b.run(code), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 6u);
            // The fault leaves EIP at the start of the code, before any prefix of the block.
            EXPECT_EQ(b.cpu().eip, b.code_address);
            EXPECT_EQ(mm(b, 6), 5u);
        }
    });
}

TEST(mmx, moves_and_emms)
{
    for_each_block([](block_cpu_t& b) {
        set_mm(b, 1, 0x1122334455667788ull);
        b.cpu().regs[ESP] = 0xCAFEF00D;
        ASSERT_EQ(b.run({0x0F, 0x6E, 0xCC}), 0u);  // MOVD mm1, ESP
        // The upper dword, 0x11223344 before, must be cleared by the 32-bit load.
        EXPECT_EQ(mm(b, 1), 0xCAFEF00Dull);
        set_mm(b, 3, 0x1122334455667788ull);
        ASSERT_EQ(b.run({0x0F, 0x7E, 0xDF}), 0u);  // MOVD EDI, mm3
        EXPECT_EQ(b.cpu().regs[EDI], 0x55667788u);
        // Fills both dwords so that a store wider than four bytes would show in the second one.
        b.write32(data, 0xEEEEEEEE);
        b.write32(data + 4, 0xEEEEEEEE);
        ASSERT_EQ(b.run(b.join({{0x0F, 0x7E}, b.memory_operand(3, data)})), 0u);
        EXPECT_EQ(b.read32(data), 0x55667788u);
        EXPECT_EQ(b.read32(data + 4), 0xEEEEEEEEu);
        ASSERT_EQ(b.run(b.join({{0x0F, 0x7F}, b.memory_operand(3, data)})), 0u);  // MOVQ [data], mm3
        EXPECT_EQ(b.read32(data + 4), 0x11223344u);
        // Reads back the upper half stored by the MOVQ above, again zero-extended.
        ASSERT_EQ(b.run(b.join({{0x0F, 0x6E}, b.memory_operand(0, data + 4)})), 0u);
        EXPECT_EQ(mm(b, 0), 0x11223344ull);
        // Opcode 7Fh stores from the reg field to the rm field: DCh is 11 011 100, so mm3 goes to
        // mm4.
        ASSERT_EQ(b.run({0x0F, 0x7F, 0xDC}), 0u);  // MOVQ mm4, mm3
        EXPECT_EQ(mm(b, 4), 0x1122334455667788ull);
        // REP and LOCK change nothing.
        ASSERT_EQ(b.run({0xF3, 0x0F, 0x6F, 0xEB}), 0u);  // MOVQ mm5, mm3
        EXPECT_EQ(mm(b, 5), 0x1122334455667788ull);
        // EMMS must clear the valid bits, while fpu_top and the register contents stay as they
        // are.
        b.cpu().fpu_valid = 0xFF;
        b.cpu().fpu_top = 5;
        ASSERT_EQ(b.run({0x0F, 0x77}), 0u);
        EXPECT_EQ(b.cpu().fpu_valid, 0);
        EXPECT_EQ(b.cpu().fpu_top, 5);
        EXPECT_EQ(mm(b, 5), 0x1122334455667788ull);
        // The length counts the block's own prefix as well as the two opcode bytes.
        EXPECT_EQ(b.length, b.prefix().size() + 2);
    });
}

} // namespace
} // namespace i386::testing
