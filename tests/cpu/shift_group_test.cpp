// The shift and rotate group: its flag images against the host's own
// instructions, and its forms (count 1, CL, imm8; register and memory) in
// all six blocks.

#include <gtest/gtest.h>

#include "cpu/handlers/shift_flags.h"
#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

using shift::op_t;

// Each enumerator's numeric value goes straight into the ModRM reg field in
// every_form_in_every_block, so it has to match the instruction encoding as well as name the
// operation.
constexpr op_t all_ops[] = {op_t::rol, op_t::ror, op_t::rcl, op_t::rcr, op_t::shl, op_t::shr, op_t::sar};

template <unsigned bits>
alu::arith_result_t image_of_width(op_t op, uint32_t v, uint32_t count, uint8_t arith, uint8_t of)
{
    // Turns a run-time op into the template argument that shift::image needs. SAR sits on the
    // default branch, so an operation added to op_t without its own case would be computed as SAR
    // with no error.
    switch (op) {
    case op_t::rol: return shift::image<op_t::rol, bits>(v, count, arith, of);
    case op_t::ror: return shift::image<op_t::ror, bits>(v, count, arith, of);
    case op_t::rcl: return shift::image<op_t::rcl, bits>(v, count, arith, of);
    case op_t::rcr: return shift::image<op_t::rcr, bits>(v, count, arith, of);
    case op_t::shl: return shift::image<op_t::shl, bits>(v, count, arith, of);
    case op_t::shr: return shift::image<op_t::shr, bits>(v, count, arith, of);
    default: return shift::image<op_t::sar, bits>(v, count, arith, of);
    }
}

alu::arith_result_t image_of(op_t op, unsigned bits, uint32_t v, uint32_t count, uint8_t arith, uint8_t of)
{
    // A width other than 8 or 16 is taken as 32.
    return bits == 8 ? image_of_width<8>(op, v, count, arith, of)
         : bits == 16 ? image_of_width<16>(op, v, count, arith, of)
                      : image_of_width<32>(op, v, count, arith, of);
}

// EFLAGS as the image gives them: the flag byte and OF at bit 11.
uint32_t eflags(const alu::arith_result_t& r) { return r.arith() | uint32_t(r.of()) << 11; }

#if defined(__x86_64__)
// The host's instruction on `value` by CL, from flags `in`; the red zone
// is stepped over for the pushes.
template <op_t op, unsigned bits>
alu::arith_result_t host(uint32_t value, uint8_t count, uint64_t in)
{
    uint64_t flags = in;
// The SUB and ADD on RSP change the flags themselves, so POPFQ has to come after the first and
// PUSHFQ before the second. The operands are held in registers because RSP moves within the
// sequence.
#define VX_HOST(insn, width)                                                                                  \
    asm("sub $128, %%rsp\n\tpush %[f]\n\tpopfq\n\t" insn " %%cl, %" width "[v]\n\tpushfq\n\tpop %[f]\n\t"     \
        "add $128, %%rsp"                                                                                     \
        : [v] "+r"(value), [f] "+r"(flags)                                                                    \
        : "c"(count)                                                                                          \
        : "cc", "memory")
// The mnemonic suffix and the operand modifier must name the same width: b with %b, w with %w, l
// with %k.
#define VX_HOST_WIDTHS(name)                                        \
    if constexpr (bits == 8) VX_HOST(name "b", "b");                \
    else if constexpr (bits == 16) VX_HOST(name "w", "w");          \
    else VX_HOST(name "l", "k");
    if constexpr (op == op_t::rol) { VX_HOST_WIDTHS("rol") }
    else if constexpr (op == op_t::ror) { VX_HOST_WIDTHS("ror") }
    else if constexpr (op == op_t::rcl) { VX_HOST_WIDTHS("rcl") }
    else if constexpr (op == op_t::rcr) { VX_HOST_WIDTHS("rcr") }
    else if constexpr (op == op_t::shl) { VX_HOST_WIDTHS("shl") }
    else if constexpr (op == op_t::shr) { VX_HOST_WIDTHS("shr") }
    else { VX_HOST_WIDTHS("sar") }
#undef VX_HOST_WIDTHS
#undef VX_HOST
    // Byte and word instructions leave the rest of the register alone, so the value is cut to its
    // width. D5h keeps CF, PF, AF, ZF and SF and drops the always-set bit 1; OF travels
    // separately.
    return {value & alu::width_mask<bits>, uint8_t(flags & 0xD5), uint8_t((flags >> 11) & 1)};
}

// The flags the i386 defines for this operation, width and count.
uint32_t defined_flags(op_t op, unsigned bits, unsigned m)
{
    // A count that masks to zero changes no flag, so all six can be compared.
    if (m == 0)
        return 0x8D5;
    // OF has a defined result only for a count of 1.
    uint32_t mask = m == 1 ? 0x800 : 0;
    if (shift::is_rotate(op))
        return mask | 1;
    // SF, ZF and PF; AF is left out because shifts leave it undefined. SHL of a byte by 1 gives
    // 8C5h in all, by 9 only C4h.
    mask |= 0xC4;
    // The host leaves CF of a byte or word shifted past its width to itself.
    if (m < bits || bits == 32)
        mask |= 1;
    return mask;
}

// What the i386 leaves undefined, which keeps its value.
uint32_t kept_flags(op_t op, unsigned m)
{
    if (m == 0)
        return 0x8D5;
    const uint32_t of = m == 1 ? 0 : 0x800;
    // Rotates leave SF, ZF, AF and PF alone, shifts only AF. With defined_flags this covers all
    // six flags, except CF of a byte or word shifted by its width or more: a byte SHL by 9 gives
    // C4h and 810h. The fixed rows of counts_at_and_past_the_width check that CF.
    return shift::is_rotate(op) ? of | 0xD4 : of | 0x10;
}

template <op_t op, unsigned bits>
void compare_with_host()
{
    // A failed ASSERT leaves only this function, so the remaining widths and operations still run.
    SCOPED_TRACE(::testing::Message() << "op " << unsigned(op) << " width " << bits);
    constexpr uint32_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x8001, 0x7FFF, 0xFFFF, 0x12345678, 0x80000000, 0xFFFFFFFF,
                                   0x5A5A5A5A, 0xC0000001};
    // Counts run to 63 and reach both sides unmasked, so the image must reduce them modulo 32
    // itself. Values wider than the operand likewise check that it cuts its result to the width.
    for (uint32_t value : values)
        for (unsigned count = 0; count < 64; count++)
            for (uint8_t in : {uint8_t(0x02), uint8_t(0xD7)}) {
                // OF starts equal to CF, so the two passes begin with every arithmetic flag clear
                // or every one set; 0xD7 becomes 8D7h for the host.
                const uint8_t of = in & 1;
                const alu::arith_result_t ours = shift::image<op, bits>(value, count, in, of);
                const alu::arith_result_t theirs = host<op, bits>(value, uint8_t(count), in | uint64_t(of) << 11);
                const uint32_t mask = defined_flags(op, bits, count & 0x1F);
                ASSERT_EQ(ours.value, theirs.value) << std::hex << value << " by " << count;
                ASSERT_EQ(eflags(ours) & mask, eflags(theirs) & mask) << std::hex << value << " by " << count;
                // What the i386 leaves undefined keeps its value.
                const uint32_t kept = kept_flags(op, count & 0x1F);
                ASSERT_EQ(eflags(ours) & kept, (in | uint32_t(of) << 11) & kept)
                    << std::hex << value << " by " << count;
            }
}

template <op_t op>
void compare_widths()
{
    compare_with_host<op, 8>();
    compare_with_host<op, 16>();
    compare_with_host<op, 32>();
}

TEST(shift_group, images_agree_with_the_host_on_every_defined_flag)
{
    // The operation is a template argument here, so a new one needs its own line as well as an
    // entry in all_ops.
    compare_widths<op_t::rol>();
    compare_widths<op_t::ror>();
    compare_widths<op_t::rcl>();
    compare_widths<op_t::rcr>();
    compare_widths<op_t::shl>();
    compare_widths<op_t::shr>();
    compare_widths<op_t::sar>();
}
#endif

// The wide rule of a byte or word shifted by its width and more: the bit
// shifted out of the value held in 32 bits; and the rotates' turns.
TEST(shift_group, counts_at_and_past_the_width)
{
    // SHL of byte 01h by 8 gives 100h, whose bit 8 is CF = 1; FFh by 9 gives 1FE00h, where bit 8
    // is 0.
    struct row_t {
        op_t op;
        unsigned bits;
        uint32_t value, count, result, cf;
    } rows[] = {
        {op_t::shl, 8, 0x01, 8, 0x00, 1},   {op_t::shl, 8, 0xFF, 9, 0x00, 0},     {op_t::shr, 8, 0x80, 8, 0x00, 1},
        {op_t::shr, 8, 0xFF, 9, 0x00, 0},   {op_t::sar, 8, 0x80, 20, 0xFF, 1},    {op_t::sar, 8, 0x7F, 31, 0x00, 0},
        {op_t::shl, 16, 0x0001, 16, 0, 1},  {op_t::shl, 16, 0xFFFF, 17, 0, 0},    {op_t::shr, 16, 0x8000, 16, 0, 1},
        {op_t::shl, 32, 0x00000003, 31, 0x80000000, 1},                           {op_t::shr, 32, 1, 0x21, 0, 1},
        {op_t::rol, 8, 0x81, 8, 0x81, 1},   {op_t::ror, 8, 0x81, 16, 0x81, 1},    {op_t::rol, 16, 0x8001, 17, 0x0003, 1},
        {op_t::rcl, 8, 0x81, 9, 0x81, 1},   {op_t::rcr, 16, 0x0001, 17, 0x0001, 1}, {op_t::rcl, 32, 0x80000000, 1, 1, 1},
        {op_t::rcr, 32, 0x00000001, 0x20, 0x00000001, 1}, {op_t::rol, 32, 0x80000001, 0x20, 0x80000001, 1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << "op " << unsigned(row.op) << " width " << row.bits << " count " << row.count);
        // CF goes in set, and some rows depend on it: RCL of a byte by 9 is a full turn through
        // CF, RCL of 80000000h by 1 brings it in as bit 0, and a count of 20h masks to 0 and
        // leaves it at 1.
        const alu::arith_result_t r = image_of(row.op, row.bits, row.value, row.count, 0x03, 0);
        EXPECT_EQ(r.value, row.result);
        EXPECT_EQ(r.arith() & 1u, row.cf);
    }
}

uint32_t flags_of(block_cpu_t& b) { return b.cpu().flags_arith | uint32_t(b.cpu().flags_of) << 11; }

// One operation in every form: D0h/D1h (count 1), D2h/D3h (CL), C0h/C1h
// (imm8), on EBX and on memory, each against the image.
TEST(shift_group, every_form_in_every_block)
{
    for_each_block([](block_cpu_t& b) {
        // The counts include both narrow widths, the full RCL and RCR turns of 9 and 17, and 20h
        // and 21h, which mask to 0 and 1.
        for (op_t op : all_ops)
            for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 0x20u, 0x21u, 31u})
                for (bool wide : {false, true}) {
                    const unsigned bits = wide ? b.op_bits : 8;
                    const uint8_t reg = uint8_t(op);
                    SCOPED_TRACE(::testing::Message() << "op " << unsigned(op) << " count " << count << " bits " << bits);
                    const uint32_t value = 0x9234A5C3;
                    const uint8_t in = 0x97;
                    const alu::arith_result_t want = image_of(op, bits, value, count, in, 1);
                    // Bits outside the operand, which must survive: FFFFFF00h for a byte,
                    // FFFF0000h for a word. Width 32 is a separate case because shifting 1u by 32
                    // is undefined in C++.
                    const uint32_t keep = bits == 32 ? 0 : ~((1u << bits) - 1);
                    const uint8_t opcode_1 = wide ? 0xD1 : 0xD0, opcode_cl = wide ? 0xD3 : 0xD2,
                                  opcode_imm = wide ? 0xC1 : 0xC0;
                    // Forms 0 to 2 work on the register and 3 to 5 on memory; form % 3 picks count
                    // 1, CL or imm8.
                    for (int form = 0; form < 6; form++) {
                        if (form % 3 == 0 && count != 1)
                            continue;
                        // Each run overwrites flags and operand, so both are set again for every
                        // form.
                        b.cpu().flags_arith = in;
                        b.cpu().flags_of = 1;
                        // The upper bits of ECX are set to show that only CL supplies the count.
                        b.cpu().regs[ECX] = 0xFFFFFF00 | count;
                        const uint8_t opcode = form % 3 == 0 ? opcode_1 : form % 3 == 1 ? opcode_cl : opcode_imm;
                        std::vector<uint8_t> tail = form % 3 == 2 ? std::vector<uint8_t>{uint8_t(count)} : std::vector<uint8_t>{};
                        if (form < 3) {
                            b.cpu().regs[EBX] = value;
                            // C3h is register mode with rm 3, which is BL or (E)BX by width; reg 7
                            // makes it FBh.
                            ASSERT_EQ(b.run(b.join({{opcode, uint8_t(0xC3 | reg << 3)}, tail})), 0u);
                            EXPECT_EQ(b.cpu().regs[EBX], (value & keep) | want.value);
                        } else {
                            b.write32(0x2000, value);
                            ASSERT_EQ(b.run(b.join({{opcode}, b.memory_operand(reg, 0x2000), tail})), 0u);
                            EXPECT_EQ(b.read32(0x2000), (value & keep) | want.value);
                        }
                        // No mask here: flags the operation leaves undefined must also match the
                        // image.
                        EXPECT_EQ(flags_of(b), eflags(want)) << "form " << form;
                        // An immediate byte left unread would show up as a short EIP.
                        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length) << "form " << form;
                    }
                }
    });
}

// ROL n then ROR n, and RCL by 9 (byte) or 17 (word), give the value back.
TEST(shift_group, turns_that_give_the_value_back)
{
    for_each_block([](block_cpu_t& b) {
        for (uint8_t n : {1, 5, 13, 31}) {
            b.cpu().regs[EDX] = 0x8765A5C3;
            // The second instruction needs its own prefix, since run supplies one only for the
            // first. In 16-bit blocks a count of 31 turns the word by 15 each way.
            ASSERT_EQ(b.run(b.join({{0xC1, 0xC2, n}, b.prefix(), {0xC1, 0xCA, n}}), 2), 0u);
            EXPECT_EQ(b.cpu().regs[EDX], 0x8765A5C3u);
        }
        // CF is part of the ring that RCL turns, so it is given a known value and must come back
        // as 1.
        b.cpu().flags_arith = 0x03;
        ASSERT_EQ(b.run({0xC0, 0xD2, 9}), 0u);
        EXPECT_EQ(b.cpu().regs[EDX], 0x8765A5C3u);
        // Doublewords have no such case: a full turn takes 33 steps, and the count is masked to at
        // most 31.
        if (b.op_bits == 16) {
            ASSERT_EQ(b.run({0xC1, 0xD2, 17}), 0u);
            EXPECT_EQ(b.cpu().regs[EDX], 0x8765A5C3u);
        }
        EXPECT_EQ(b.cpu().flags_arith & 1, 1);
    });
}

} // namespace
} // namespace i386::testing
