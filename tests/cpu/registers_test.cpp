/*
 * Checks the CPU's register block and segment cache as plain data, without running guest code.
 * EFLAGS is stored in pieces (flags_arith, flags_dir, flags_of and the system bits), so the flag
 * tests write through a setter and then look at the reassembled word, the pieces or both. A
 * segment cache derives its base and its read and write bounds from two raw descriptor words; the
 * tests pin down that derivation and what load_real leaves alone. The tests share no state, so
 * their order does not matter.
 */
#include "cpu/registers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace i386 {
namespace {

TEST(registers, power_on_state)
{
    i386_registers_t r;
    EXPECT_EQ(r.get_eflags(), 0x00000002u);
    EXPECT_EQ(r.eip, 0xFFF0u);
    // The CS base has to be F0000h, which puts the first fetch at F0000h + FFF0h = FFFF0h.
    EXPECT_EQ(r.seg[CS].base + r.eip, 0xFFFF0u);
    // A limit names the last valid byte: 256 real-mode vectors of 4 bytes take 400h bytes, hence
    // 3FFh.
    EXPECT_EQ(r.idt_limit, 0x3FF);
    EXPECT_EQ(r.cr[0], 4u);
    EXPECT_EQ(r.fpu_cw, 0x027F);
    EXPECT_EQ(r.seg[TR], reset_task_record);
    EXPECT_EQ(r.seg[LDTR], null_segment_record);
}

TEST(registers, copy_keeps_zero_register)
{
    i386_registers_t source;
    source.regs[EDI] = 0x12345678;
    source.seg[DS].load_real(0x1234);
    source.zero_reg = 0xDEAD;  // never written in practice; copies must not carry it
    i386_registers_t copy(source);
    EXPECT_EQ(copy.regs[EDI], 0x12345678u);
    EXPECT_EQ(copy.seg[DS].base, 0x12340u);
    EXPECT_EQ(copy.zero_reg, 0u);
    i386_registers_t assigned;
    assigned = source;
    EXPECT_EQ(assigned.zero_reg, 0u);
    EXPECT_EQ(assigned.seg[DS].selector, 0x1234);
}

TEST(registers, eflags_store_masks_reserved_bits)
{
    i386_registers_t r;
    r.set_eflags(0xFFFFFFFF);
    // Bits 3, 5, 15 and 22-31 are dropped on the way in, and bit 1 reads as 1 even after a store
    // of 0.
    EXPECT_EQ(r.get_eflags(), 0x003F7FD7u);
    EXPECT_EQ(r.flags_arith, 0xD7);
    // DF is kept as a signed direction, -1 when set and 1 when clear, so a cleared EFLAGS must
    // leave 1 here and not 0.
    EXPECT_EQ(r.flags_dir, -1);
    EXPECT_EQ(r.flags_of, 1);

    r.set_eflags(0);
    EXPECT_EQ(r.get_eflags(), 0x00000002u);
    EXPECT_EQ(r.flags_dir, 1);
}

TEST(registers, flags16_keeps_upper_system_bits)
{
    i386_registers_t r;
    r.set_eflags(0x003F0000);  // VM RF AC VIF VIP ID
    r.set_flags16(0xFFFF);
    EXPECT_EQ(r.get_eflags(), 0x003F7FD7u);
    r.set_flags16(0x0000);
    EXPECT_EQ(r.get_eflags(), 0x003F0002u);
    EXPECT_EQ(r.get_flags16(), 0x0002);
}

TEST(registers, sahf_then_lahf)
{
    i386_registers_t r;
    // The store keeps SF, ZF, AF, PF and CF and forces bit 1 on: (FFh & D5h) | 02h = D7h.
    r.set_sahf(0xFF);
    EXPECT_EQ(r.get_lahf(), 0xD7);
    EXPECT_EQ(r.flags_arith, 0xD7);
}

TEST(registers, fpu_tag)
{
    i386_registers_t r;
    r.fpu_st[0] = 1.0;  // empty slot, whatever it holds
    r.fpu_st[1] = -0.0;
    r.fpu_st[2] = std::numeric_limits<double>::infinity();
    r.fpu_st[3] = std::numeric_limits<double>::quiet_NaN();
    r.fpu_st[4] = std::numeric_limits<double>::denorm_min();
    r.fpu_st[5] = 0.0;
    r.fpu_st[6] = -2.5;
    // Bit n marks slot n as occupied, so FEh leaves slot 0 empty. The tags are 0 for an ordinary
    // number, 1 for a zero of either sign, 2 for infinity, NaN or a denormal, and 3 for empty.
    r.fpu_valid = 0xFE;
    const unsigned expected[7] = {3, 1, 2, 2, 0, 1, 0};
    for (unsigned slot = 0; slot < 7; slot++)
        EXPECT_EQ(r.fpu_tag(slot), expected[slot]) << "slot " << slot;
}

// lo and hi are the raw descriptor words; the other numbers are the expected results. Bounds are
// inclusive offsets, so a 64 KB segment reads 0 to FFFFh.
struct descriptor_case_t {
    const char* name;
    uint32_t lo, hi;
    uint32_t base, read_lo, read_hi, write_lo, write_hi;
};

TEST(registers, descriptor_decoding)
{
    // As a lower bound above the upper bound of 0, this makes an empty range: no offset is
    // writable.
    constexpr uint32_t none = 0xFFFFFFFF;
    // Expand-down segments are valid above the limit: 0FFFh gives 1000h up to FFFFh, or FFFFFFFFh
    // with B set. With a limit of FFFFFFFFh the lower bound stays there, since adding 1 would wrap
    // to 0 and open the whole segment. G scales the limit by 4 KB pages, so 1 becomes 1FFFh.
    const descriptor_case_t cases[] = {
        {"expand-down 0FFFh", 0x00000FFF, 0x00009600, 0, 0x1000, 0xFFFF, 0x1000, 0xFFFF},
        {"expand-down 0FFFh, B", 0x00000FFF, 0x00409600, 0, 0x1000, 0xFFFFFFFF, 0x1000, 0xFFFFFFFF},
        {"expand-down G FFFFFh, B", 0x0000FFFF, 0x00CF9600, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"expand-down G FFFFFh", 0x0000FFFF, 0x008F9600, 0, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFF},
        {"flat code", 0x0000FFFF, 0x00CF9A00, 0, 0, 0xFFFFFFFF, none, 0},
        {"read-only data", 0x5678FFFF, 0x12409034, 0x12345678, 0, 0xFFFF, none, 0},
        {"writable data, G", 0x00000001, 0x00C09200, 0, 0, 0x1FFF, 0, 0x1FFF},
        {"32-bit TSS", 0x10000067, 0x00008900, 0x1000, 0, 0x67, none, 0},
    };
    for (const descriptor_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const segment_cache_t s(0x0008, c.lo, c.hi);
        EXPECT_EQ(s.selector, 0x0008);
        EXPECT_EQ(s.raw_lo, c.lo);
        EXPECT_EQ(s.raw_hi, c.hi);
        EXPECT_EQ(s.base, c.base);
        EXPECT_EQ(s.read_lo, c.read_lo);
        EXPECT_EQ(s.read_hi, c.read_hi);
        EXPECT_EQ(s.write_lo, c.write_lo);
        EXPECT_EQ(s.write_hi, c.write_hi);

        // refresh() has to rebuild from the raw words alone what the constructor derives, so a
        // derived field added to one must be added to the other.
        segment_cache_t refreshed{};
        refreshed.raw_lo = c.lo;
        refreshed.raw_hi = c.hi;
        refreshed.selector = 0x0008;
        refreshed.refresh();
        EXPECT_EQ(refreshed, s);
    }
}

TEST(registers, load_real_keeps_bounds)
{
    // A flat 4 GB segment loaded in real mode changes its selector and base (1234h * 16 = 12340h)
    // but keeps the old bounds and descriptor word.
    segment_cache_t s(0x10, 0x0000FFFF, 0x00CF9200);
    s.load_real(0x1234);
    EXPECT_EQ(s.selector, 0x1234);
    EXPECT_EQ(s.base, 0x12340u);
    EXPECT_EQ(s.read_hi, 0xFFFFFFFFu);
    EXPECT_EQ(s.write_hi, 0xFFFFFFFFu);
    EXPECT_EQ(s.raw_hi, 0x00CF9200u);
}

TEST(registers, test_condition)
{
    // Flag sets that separate SF, OF, ZF, CF and PF.
    struct flags_t {
        const char* name;
        // OF has its own byte outside arith. In arith, 01h is CF, 04h PF, 40h ZF and 80h SF; 02h
        // is the bit that is always on.
        uint8_t arith, of;
        bool expected[16];  // codes 0..15
    };
    //                                O  NO B  NB Z  NZ BE A  S  NS P  NP L  GE LE G
    const flags_t sets[] = {
        {"none", 0x02, 0, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"CF", 0x03, 0, {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"ZF", 0x42, 0, {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0}},
        {"SF", 0x82, 0, {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0}},
        {"OF", 0x02, 1, {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0}},
        {"SF OF", 0x82, 1, {1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1}},
        {"PF", 0x06, 0, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1}},
    };
    for (const flags_t& set : sets) {
        i386_registers_t r;
        r.flags_arith = set.arith;
        r.flags_of = set.of;
        // Filling the neighbouring bytes with ones makes a condition that reads beyond the two
        // flag bytes give wrong answers here.
        r.flags_pair_rest[0] = r.flags_pair_rest[1] = 0xFF;  // what a writer's register held there
        for (unsigned code = 0; code < 16; code++)
            EXPECT_EQ(r.test_condition(code), set.expected[code]) << set.name << " code " << code;
        // Codes 16-255 behave as 0, and only the low byte counts.
        EXPECT_EQ(r.test_condition(16), set.expected[0]) << set.name;
        EXPECT_EQ(r.test_condition(0x104), set.expected[4]) << set.name;
    }
}

TEST(registers, parity)
{
    for (unsigned b = 0; b < 256; b++)
        EXPECT_EQ(i386_registers_t::parity(uint8_t(b)), __builtin_popcount(b) % 2 == 0) << b;
}

} // namespace
} // namespace i386
