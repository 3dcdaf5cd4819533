// The two-byte bit operations, extensions and conditions in all six
// blocks: MOVZX/MOVSX, SETcc and CMOVcc over flag sets that tell the
// conditions apart, BT*, SHLD/SHRD, BSF/BSR and BSWAP against the host's
// own instructions, and the memory forms' access path.

#include <random>

#include "tests/cpu/block_harness.h"
#include "tests/cpu/host_flags.h"

namespace i386::testing {
namespace {

using bytes_t = std::vector<uint8_t>;

// Linear address of the memory operands. It starts a page, and the bit-offset test also reaches
// below it, into the page before.
constexpr uint32_t data = 0x2000;

// Flag sets that separate CF (1), PF (4), ZF (40h), SF (80h) and OF (800h).
constexpr uint32_t flag_sets[] = {0x002, 0x003, 0x006, 0x042, 0x082, 0x802, 0x882, 0x0C2,
                                  0x843, 0x8C7, 0x0C7, 0x047, 0x883, 0x8C2, 0x846, 0x087};

// The host's SETcc for condition `cc` under `eflags`.
uint8_t host_condition(unsigned cc, uint32_t eflags)
{
    uint64_t out;
    uint8_t value = 0;
#define VX_SET(n, name)                                                                  \
    case n: VX_HOST_WITH_FLAGS("set" #name " %b[v]", eflags, out, , [v] "+q"(value)); break;
    // The condition is part of the host instruction's name, so each needs its own asm statement.
    // The case numbers are the low four bits of the SETcc, CMOVcc and Jcc opcodes; a cc above 15
    // would return 0.
    switch (cc) {
        VX_SET(0, o) VX_SET(1, no) VX_SET(2, b) VX_SET(3, ae) VX_SET(4, e) VX_SET(5, ne) VX_SET(6, be) VX_SET(7, a)
        VX_SET(8, s) VX_SET(9, ns) VX_SET(10, p) VX_SET(11, np) VX_SET(12, l) VX_SET(13, ge) VX_SET(14, le)
        VX_SET(15, g)
    }
#undef VX_SET
    return value;
}

// The flags are loaded once per round and four instructions run on them: SETcc and CMOVcc, each on
// a register and on memory. The check at the end of the round therefore also shows that none of
// the four changed a status flag.
TEST(bit_ops, setcc_and_cmovcc_follow_the_host_over_every_condition)
{
    for_each_block([](block_cpu_t& b) {
        for (unsigned cc = 0; cc < 16; cc++)
            for (uint32_t eflags : flag_sets) {
                SCOPED_TRACE(::testing::Message() << "cc " << cc << " flags " << std::hex << eflags);
                const bool holds = host_condition(cc, eflags);
                b.cpu().set_eflags(eflags);
                b.cpu().regs[EAX] = 0xAAAAAAAA;
                ASSERT_EQ(b.run({0x0F, uint8_t(0x90 + cc), 0xFC}), 0u);  // SETcc AH, the reg field ignored
                EXPECT_EQ(b.cpu().regs[EAX], holds ? 0xAAAA01AAu : 0xAAAA00AAu);
                // All ones around the operand show that SETcc writes one byte: the three above it
                // must stay FFh.
                b.write32(data, 0xFFFFFFFF);
                ASSERT_EQ(b.run(b.join({{0x0F, uint8_t(0x90 + cc)}, b.memory_operand(7, data)})), 0u);
                EXPECT_EQ(b.read32(data), holds ? 0xFFFFFF01u : 0xFFFFFF00u);
                b.cpu().regs[EDX] = 0x12345678;
                b.cpu().regs[ECX] = 0x9ABCDEF0;
                ASSERT_EQ(b.run({0x0F, uint8_t(0x40 + cc), 0xD1}), 0u);  // CMOVcc eDX, eCX
                // A 16-bit move replaces only DX, so 12345678h becomes 1234DEF0h; a condition that
                // fails leaves the whole register alone.
                EXPECT_EQ(b.cpu().regs[EDX], holds ? b.by_width(0x9ABCDEF0u, 0x1234DEF0u) : 0x12345678u);
                b.write32(data, 0x0BADF00D);
                b.cpu().regs[EBX] = 0x12345678;
                ASSERT_EQ(b.run(b.join({{0x0F, uint8_t(0x40 + cc)}, b.memory_operand(EBX, data)})), 0u);
                EXPECT_EQ(b.cpu().regs[EBX], holds ? b.by_width(0x0BADF00Du, 0x1234F00Du) : 0x12345678u);
                EXPECT_EQ(b.cpu().get_eflags() & status_flags, eflags & status_flags);
            }
    });
}

// The two bytes after the flag pair hold what a writer's host register
// held: Jcc in both forms and LOOPE/LOOPNE decide by the pair alone.
TEST(bit_ops, branch_conditions_ignore_the_bytes_after_the_flag_pair)
{
    for_each_block([](block_cpu_t& b) {
        // Branch targets count from the end of the instruction, so the expected EIP is built from
        // the first byte after the block's prefix.
        const uint32_t after_prefix = block_cpu_t::code_address + uint32_t(b.prefix().size());
        for (uint32_t eflags : flag_sets) {
            SCOPED_TRACE(::testing::Message() << "flags " << std::hex << eflags);
            auto run_with_filled_word = [&](const std::vector<uint8_t>& code) {
                b.cpu().set_eflags(eflags);
                // The fill has to follow set_eflags, so that nothing stored there can replace it.
                // A condition read as a wider word would now see FFh bytes and go the wrong way
                // for some flag sets.
                b.cpu().flags_pair_rest[0] = b.cpu().flags_pair_rest[1] = 0xFF;
                // LOOPE and LOOPNE count this down to 1, which is not zero, so ZF alone decides
                // whether they jump.
                b.cpu().regs[ECX] = 2;
                EXPECT_EQ(b.run(code), 0u);
                return b.cpu().eip;
            };
            for (unsigned cc = 0; cc < 16; cc++) {
                SCOPED_TRACE(::testing::Message() << "cc " << cc);
                const uint32_t skip = host_condition(cc, eflags) ? 0x10 : 0;
                EXPECT_EQ(run_with_filled_word({uint8_t(0x70 + cc), 0x10}), after_prefix + 2 + skip);
                // The near form's displacement has the operand width: the instruction is 6 bytes
                // at 32 bits and 4 at 16, hence near.size() in the expected EIP.
                const std::vector<uint8_t> near = b.join({{0x0F, uint8_t(0x80 + cc)}, b.immediate(0x10)});
                EXPECT_EQ(run_with_filled_word(near), after_prefix + near.size() + skip);
            }
            const bool zero = eflags & 0x40;
            EXPECT_EQ(run_with_filled_word({0xE1, 0x10}), after_prefix + 2 + (zero ? 0x10 : 0)) << "LOOPE";
            EXPECT_EQ(run_with_filled_word({0xE0, 0x10}), after_prefix + 2 + (zero ? 0 : 0x10)) << "LOOPNE";
        }
    });
}

// The destination starts as all ones, so the expected values show both the extension and what a
// 16-bit write keeps. MOVZX of 80h gives 00000080h at 32 bits, but FFFF0080h at 16 bits, where
// only the low word is written. B7h and BFh at 16 bits copy the word unchanged.
TEST(bit_ops, movzx_and_movsx_extend_to_the_operand_size)
{
    struct row_t {
        uint8_t opcode;
        uint32_t source;  // in EBX
        uint32_t o32, o16;
    };
    const row_t rows[] = {
        {0xB6, 0x1234AB80, 0x00000080, 0xFFFF0080}, {0xBE, 0x1234AB80, 0xFFFFFF80, 0xFFFFFF80},
        {0xBE, 0x1234AB7F, 0x0000007F, 0xFFFF007F}, {0xB7, 0x12348001, 0x00008001, 0xFFFF8001},
        {0xBF, 0x12348001, 0xFFFF8001, 0xFFFF8001}, {0xBF, 0x12347FFF, 0x00007FFF, 0xFFFF7FFF},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const row_t& row : rows) {
            SCOPED_TRACE(row.opcode);
            b.cpu().regs[EBX] = row.source;
            b.cpu().regs[EAX] = 0xFFFFFFFF;
            // Sets all six status flags and the fixed bit 1, which the mask drops: 8D7h is
            // compared as 8D5h.
            b.cpu().set_eflags(0x8D7);
            ASSERT_EQ(b.run({0x0F, row.opcode, 0xC3}), 0u);
            EXPECT_EQ(b.cpu().regs[EAX], b.by_width(row.o32, row.o16));
            EXPECT_EQ(b.cpu().get_eflags() & status_flags, 0x8D5u);
            b.write32(data, row.source);
            b.cpu().regs[ESI] = 0xFFFFFFFF;
            ASSERT_EQ(b.run(b.join({{0x0F, row.opcode}, b.memory_operand(ESI, data)})), 0u);
            EXPECT_EQ(b.cpu().regs[ESI], b.by_width(row.o32, row.o16));
        }
        // A byte register 4-7 is AH-BH as a source, the destination a word register.
        b.cpu().regs[EAX] = 0x1234ABCD;
        // With the upper half already zero, the 16-bit and 32-bit forms give the same ESI, so one
        // expected value serves all blocks.
        b.cpu().regs[ESI] = 0;
        ASSERT_EQ(b.run({0x0F, 0xB6, 0xF4}), 0u);  // MOVZX eSI, AH
        EXPECT_EQ(b.cpu().regs[ESI], 0xABu);
        EXPECT_EQ(b.cpu().regs[EAX], 0x1234ABCDu);
    });
}

// The host's 32- or 16-bit form of one instruction on d, s and CL under the
// flags `in`: the new d and the flags.
struct host_result_t {
    uint32_t value;
    uint32_t flags;
};

// The order matters: the flag selection in the host comparison takes everything up to btc as a bit
// test.
enum class kind_t { bt, bts, btr, btc, shld, shrd, bsf, bsr };

// The asm operands are in AT&T order, source first: s is the bit index for the BT group, the bits
// shifted in for SHLD/SHRD and the scanned value for BSF/BSR. Any width other than 32 runs the
// word form, which leaves the upper half of d in the value, so callers must compare only the
// operand's bits.
host_result_t host_run(kind_t kind, unsigned bits, uint32_t d, uint32_t s, uint32_t cl, uint32_t in)
{
    uint64_t out = 0, value = d, source = s;
#define VX_BOTH(name)                                                                                \
    if (bits == 32)                                                                                  \
        VX_HOST_WITH_FLAGS(name "l %k[s], %k[d]", in, out, , [d] "+r"(value), [s] "+r"(source));     \
    else                                                                                             \
        VX_HOST_WITH_FLAGS(name "w %w[s], %w[d]", in, out, , [d] "+r"(value), [s] "+r"(source))
#define VX_SHIFT(name)                                                                               \
    if (bits == 32)                                                                                  \
        VX_HOST_WITH_FLAGS(name "l %%cl, %k[s], %k[d]", in, out, , [d] "+r"(value), [s] "+r"(source), \
                           "+c"(count));                                                             \
    else                                                                                             \
        VX_HOST_WITH_FLAGS(name "w %%cl, %w[s], %w[d]", in, out, , [d] "+r"(value), [s] "+r"(source), \
                           "+c"(count))
    // VX_SHIFT names this variable, so it must be declared before the macro is expanded in the
    // switch. The "+c" constraint puts it in the register that holds CL.
    uint64_t count = cl;
    switch (kind) {
    case kind_t::bt: VX_BOTH("bt"); break;
    case kind_t::bts: VX_BOTH("bts"); break;
    case kind_t::btr: VX_BOTH("btr"); break;
    case kind_t::btc: VX_BOTH("btc"); break;
    case kind_t::shld: VX_SHIFT("shld"); break;
    case kind_t::shrd: VX_SHIFT("shrd"); break;
    case kind_t::bsf: VX_BOTH("bsf"); break;
    case kind_t::bsr: VX_BOTH("bsr"); break;
    }
#undef VX_BOTH
#undef VX_SHIFT
    return {uint32_t(value), uint32_t(out)};
}

// Each form runs 96 times on random operands, on the host and in the block. The result and the
// defined flags must match the host, while the undefined flags and the bits above the operand must
// keep their old values.
TEST(bit_ops, bit_tests_shifts_and_scans_follow_the_host)
{
    // The generator lives outside the lambda, so the seed makes the run repeatable while each
    // block goes on with new operands.
    std::mt19937 random(29);
    for_each_block([&](block_cpu_t& b) {
        const unsigned bits = b.op_bits;
        const uint32_t mask = b.op_mask();
        struct form_t {
            kind_t kind;
            bytes_t code;  // d in EAX, s in EBX
        };
        const form_t forms[] = {
            {kind_t::bt, {0x0F, 0xA3, 0xD8}},  {kind_t::bts, {0x0F, 0xAB, 0xD8}}, {kind_t::btr, {0x0F, 0xB3, 0xD8}},
            {kind_t::btc, {0x0F, 0xBB, 0xD8}}, {kind_t::shld, {0x0F, 0xA5, 0xD8}}, {kind_t::shrd, {0x0F, 0xAD, 0xD8}},
            {kind_t::bsf, {0x0F, 0xBC, 0xC3}}, {kind_t::bsr, {0x0F, 0xBD, 0xC3}},
        };
        for (const form_t& form : forms)
            for (unsigned i = 0; i < 96; i++) {
                uint32_t d = random(), s = random();
                const uint32_t in = flag_sets[i % std::size(flag_sets)] | 0x10;  // AF set, to see it kept
                const bool shift = form.kind == kind_t::shld || form.kind == kind_t::shrd;
                const bool scan = form.kind == kind_t::bsf || form.kind == kind_t::bsr;
                const unsigned count = i % bits;  // o16 counts 16-31 are undefined
                if (scan) {
                    // Moves the scan results over the whole range. At 32 bits with i = 5, s >> 5
                    // reaches no higher than bit 26 and bit 26 is set, so BSR gives 26; an even i
                    // sets bit 0, so BSF gives 0. Zero is kept out because its destination is
                    // undefined on the host.
                    s >>= i % bits;
                    s |= (i & 1) ? 1u << (bits - 1 - i % bits) : 1u;  // never 0
                }
                SCOPED_TRACE(::testing::Message() << "form " << int(form.kind) << " d " << std::hex << d << " s " << s
                                                << " count " << count);
                // Rounds 32 to 63 also set bit 5 of CL. Counts are taken modulo 32, so 23h must
                // act as 3.
                const uint32_t cl = count | (i & 32 ? 0x20 : 0);
                const host_result_t host = host_run(form.kind, bits, d, s, cl, in);
                b.cpu().regs[EAX] = d;
                b.cpu().regs[EBX] = s;
                // Ones above CL show that the rest of ECX has no part in the count.
                b.cpu().regs[ECX] = 0xFFFFFF00 | cl;
                b.cpu().set_eflags(in);
                ASSERT_EQ(b.run(form.code), 0u);
                // The flags each group defines: CF for the bit tests, ZF for the scans, and CF,
                // PF, ZF and SF for the double shifts.
                uint32_t compared = form.kind <= kind_t::btc ? 0x001 : scan ? 0x040 : 0x0C5;
                const unsigned n = cl & (bits - 1);
                // OF is defined only for a shift by 1.
                if (shift && n == 1)
                    compared |= 0x800;
                // A zero count changes no flags, so nothing is taken from the host and the check
                // below requires all of them to be as loaded.
                if (shift && n == 0)
                    compared = 0;
                EXPECT_EQ(b.cpu().regs[EAX] & mask, host.value & mask);
                EXPECT_EQ(b.cpu().regs[EAX] & ~mask, d & ~mask);
                EXPECT_EQ(b.cpu().get_eflags() & compared, host.flags & compared);
                // Undefined flags keep their values.
                EXPECT_EQ(b.cpu().get_eflags() & status_flags & ~compared, in & status_flags & ~compared);
                EXPECT_EQ(b.cpu().regs[EBX], s);
            }
    });
}

TEST(bit_ops, double_shift_counts_and_bit_scan_of_zero)
{
    for_each_block([](block_cpu_t& b) {
        // A count of the operand width is 0: nothing changes; 21h acts as 1.
        b.cpu().regs[EAX] = 0x12345678;
        b.cpu().regs[EDX] = 0x9ABCDEF0;
        b.cpu().set_eflags(0x8D7);
        // The count byte is 32 or 16. The flags were loaded just before, so a shift that
        // recomputed them from the result would show.
        ASSERT_EQ(b.run({0x0F, 0xA4, 0xD0, uint8_t(b.op_bits)}), 0u);  // SHLD eAX, eDX, width
        EXPECT_EQ(b.cpu().regs[EAX], 0x12345678u);
        EXPECT_EQ(b.cpu().get_eflags() & status_flags, 0x8D5u);
        ASSERT_EQ(b.run({0x0F, 0xA4, 0xD0, 0x04}), 0u);
        // EAX still has its first value. At 32 bits the top digit of EDX, 9, comes in at the
        // bottom; at 16 bits it is the top digit of DX, Dh, and the upper half stays 1234h.
        EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x23456789u, 0x1234678Du));
        EXPECT_EQ(b.length, b.prefix().size() + 4);
        // A memory destination.
        b.write32(data, 0x12345678);
        ASSERT_EQ(b.run(b.join({{0x0F, 0xAC}, b.memory_operand(EDX, data), {0x04}})), 0u);  // SHRD [data], eDX, 4
        // The low digit of EDX is 0, so zeros come in at the top: of the dword at 32 bits, of the
        // low word at 16.
        EXPECT_EQ(b.read32(data), b.by_width(0x01234567u, 0x12340567u));
        // BSF of 0 sets ZF and keeps the destination.
        b.cpu().regs[ECX] = 0;
        b.cpu().regs[EAX] = 0x55555555;
        // ZF starts clear with CF and SF set; afterwards 0C1h is the same two plus ZF.
        b.cpu().set_eflags(0x083);
        ASSERT_EQ(b.run({0x0F, 0xBC, 0xC1}), 0u);
        EXPECT_EQ(b.cpu().regs[EAX], 0x55555555u);
        EXPECT_EQ(b.cpu().get_eflags() & status_flags, 0x0C1u);
        // BSWAP reverses all 32 bits at either operand size.
        b.cpu().regs[ESP] = 0x12345678;
        ASSERT_EQ(b.run({0x0F, 0xCC}), 0u);
        // ESP holds this pattern from here on, so a step added below that needs a stack must load
        // it again.
        EXPECT_EQ(b.cpu().regs[ESP], 0x78563412u);
    });
}

// A register bit offset is signed and may point outside the addressed operand. The test works out
// the unit and bit itself, sets that bit alone, and expects BTS and then BTR to find it there.
TEST(bit_ops, bit_tests_on_memory_move_by_the_offset)
{
    for_each_block([](block_cpu_t& b) {
        const unsigned unit = b.op_bits / 8;
        for (const int32_t offset : {-1, 0, 31, 32, -33}) {
            SCOPED_TRACE(offset);
            // In o16 the offset counts in 16 bits: bit = offset mod 16.
            const int32_t per = int32_t(b.op_bits);
            // Division rounded down, because C++ rounds towards zero and would leave a negative
            // bit number. At 32 bits, offset -33 gives shift -2 and bit 31, so the target is data
            // - 8; at 16 bits it gives shift -3 and bit 15, at data - 6.
            const int32_t shift = offset >= 0 ? offset / per : -((-offset + per - 1) / per);
            const unsigned bit = unsigned(offset - shift * per);
            for (uint32_t a = data - 16; a < data + 16; a += 4)
                b.write32(a, 0);
            // A negative shift wraps as unsigned, and the sum wraps back to an address below data.
            // The offsets used stay between data - 8 and data + 4, inside the range cleared above.
            const uint32_t target = data + uint32_t(shift) * unit;
            if (b.op_bits == 32)
                b.write32(target, 1u << bit);
            else
                store_host<16>(b.at(target), 1u << bit);
            b.cpu().regs[ECX] = uint32_t(offset);
            // CF starts clear, so the carry after BTS must come from the bit that was set in
            // memory.
            b.cpu().set_eflags(0x002);
            ASSERT_EQ(b.run(b.join({{0x0F, 0xAB}, b.memory_operand(ECX, data)})), 0u);  // BTS [data], eCX
            EXPECT_EQ(b.cpu().get_eflags() & 1, 1u);
            EXPECT_EQ(b.read(target, b.op_bits), 1u << bit);
            ASSERT_EQ(b.run(b.join({{0x0F, 0xB3}, b.memory_operand(ECX, data)})), 0u);  // BTR
            // Had BTR worked on another unit, the bit would still be set here.
            EXPECT_EQ(b.read(target, b.op_bits), 0u);
            EXPECT_EQ(b.cpu().get_eflags() & 1, 1u);
        }
        // The immediate selects within the operand: 33 is bit 1 (o32) or 1 (o16).
        b.write32(data, 0x00000002);
        ASSERT_EQ(b.run(b.join({{0x0F, 0xBA}, b.memory_operand(4, data), {33}})), 0u);  // BT [data], 33
        EXPECT_EQ(b.cpu().get_eflags() & 1, 1u);
        ASSERT_EQ(b.run(b.join({{0x0F, 0xBA}, b.memory_operand(7, data), {1}})), 0u);  // BTC [data], 1
        EXPECT_EQ(b.read32(data), 0u);
        // 0F BA /0-/3 is #UD.
        EXPECT_EQ(b.run({0x0F, 0xBA, 0xE0 & 0xC7, 0x01}), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 6u);
        // EIP stays on the first byte of the instruction, its prefix included, as for a fault that
        // can be restarted.
        EXPECT_EQ(b.cpu().eip, b.code_address);
    });
}

} // namespace
} // namespace i386::testing
