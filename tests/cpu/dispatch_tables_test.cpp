// Dispatch tables: the census of invalid tokens in every block, the table
// in force per mode, the decode tables and the hook pattern.

#include <sys/mman.h>

#include "cpu/handlers/families.h"
#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

// The invalid encodings, written out from the opcode map.
bool expected_invalid(unsigned token)
{
    // The low byte of a token is the opcode and the high byte is the one after it, a ModRM byte or
    // the second opcode byte after 0F. Token 0xF0FF is FF F0, with mod 3 and reg 6.
    const unsigned op = token & 0xFF, m = token >> 8, mod = m >> 6, reg = (m >> 3) & 7;
    const bool r = mod == 3;
    auto in = [m](std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
        for (auto [a, b] : ranges)
            if (m >= a && m <= b)
                return true;
        return false;
    };
    switch (op) {
    case 0x0F:
        // Here the high byte is an opcode, so the ranges list the defined ones and the result is
        // negated. The x87 cases below list the invalid ones.
        return !in({{0x00, 0x03}, {0x06, 0x06}, {0x08, 0x09}, {0x0B, 0x0B}, {0x20, 0x23}, {0x30, 0x32},
                    {0x40, 0x4F}, {0x60, 0x6B}, {0x6E, 0x6F}, {0x71, 0x77}, {0x7E, 0xAD}, {0xAF, 0xB7},
                    {0xBA, 0xC1}, {0xC7, 0xCF}, {0xD1, 0xD3}, {0xD5, 0xD5}, {0xD8, 0xD9}, {0xDB, 0xDD},
                    {0xDF, 0xDF}, {0xE1, 0xE2}, {0xE5, 0xE5}, {0xE8, 0xE9}, {0xEB, 0xED}, {0xEF, 0xEF},
                    {0xF1, 0xF3}, {0xF5, 0xF5}, {0xF8, 0xFA}, {0xFC, 0xFE}});
    case 0xD6: return true;
    // These instructions need a memory operand, so only the register form is invalid.
    case 0x62: case 0x8D: case 0xC4: case 0xC5: return r;
    case 0x8C: return reg == 6 || reg == 7;
    // Codes 6 and 7 name no segment register, and CS, code 1, cannot be loaded by MOV although it
    // can be stored.
    case 0x8E: return reg == 1 || reg == 6 || reg == 7;
    case 0x8F: case 0xC6: case 0xC7: return reg >= 1;
    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: return reg == 6;
    case 0xF6: case 0xF7: return reg == 1;
    case 0xFE: return reg >= 2;
    case 0xFF: return reg == 7;
    case 0xD9: return r ? in({{0xD1, 0xDF}, {0xE2, 0xE3}, {0xE6, 0xE7}, {0xEF, 0xEF}}) : reg == 1;
    case 0xDA: return r && in({{0xE0, 0xE8}, {0xEA, 0xFF}});
    case 0xDB: return r ? in({{0xE0, 0xE1}, {0xE4, 0xE7}, {0xF8, 0xFF}}) : reg == 1 || reg == 4 || reg == 6;
    case 0xDC: return r && in({{0xD0, 0xDF}});
    case 0xDD: return r ? in({{0xC8, 0xCF}, {0xF0, 0xFF}}) : reg == 1 || reg == 5;
    case 0xDE: return r && in({{0xD0, 0xD8}, {0xDA, 0xDF}});
    case 0xDF: return r ? in({{0xC0, 0xDF}, {0xE1, 0xE7}, {0xF8, 0xFF}}) : reg == 1;
    default: return false;
    }
}

using dispatch_tables_test = run_fixture_t;

TEST_F(dispatch_tables_test, invalid_tokens_reach_the_invalid_opcode_raiser_in_every_paged_block)
{
    unsigned expected = 0;
    for (unsigned t = 0; t < 65536; t++)
        expected += expected_invalid(t);
    // The total cross-checks the list above: D6 contributes 256 tokens, the 0F escape 101, and 8F,
    // C6 and C7 224 each.
    EXPECT_EQ(expected, 2260u);
    const handler_address_t raiser = run::as_address(&run::raise_invalid_opcode<false>);
    for (unsigned slot = 0; slot < 4; slot++) {
        unsigned mismatches = 0;
        // Counts errors in both directions: an invalid token with some other handler, and a valid
        // one sent to the raiser.
        for (unsigned t = 0; t < 65536; t++)
            mismatches += (cpu->tables[slot][t] == raiser) != expected_invalid(t);
        EXPECT_EQ(mismatches, 0u) << "slot " << slot;
    }
    EXPECT_NE(cpu->tables[0][0xF0FF], raiser);  // FF /6 with a register operand is PUSH
}

TEST_F(dispatch_tables_test, table_in_force_follows_the_mode)
{
    struct case_t {
        uint32_t cr0, eflags, cs_hi, ss_hi;
        unsigned slot;
        uint32_t eip_mask, stack_mask;
        uint8_t cpl;
    };
    // Bit 22 of the high word is the D bit, which separates 0x00CF9A00 from 0x008F9A00. CS is
    // loaded with selector 0x0B, whose RPL 3 becomes the CPL in protected mode; real mode gives 0
    // regardless. The last row shows that the code size and the stack size are chosen
    // independently.
    const case_t cases[] = {
        {0, 0x2, 0x00CF9A00, 0x00CF9200, 3, 0xFFFF, 0xFFFF, 0},             // real mode ignores D
        {1, 0x20002, 0x00CF9A00, 0x00CF9200, 3, 0xFFFF, 0xFFFF, 3},         // V86
        {1, 0x2, 0x00CF9A00, 0x00CF9200, 0, 0xFFFFFFFF, 0xFFFFFFFF, 3},     // 32-bit code, RPL 3
        {1, 0x2, 0x008F9A00, 0x00CF9200, 3, 0xFFFF, 0xFFFFFFFF, 3},         // 16-bit code, 32-bit stack
    };
    for (const case_t& c : cases) {
        cpu->cr[0] = c.cr0 | 0x10;
        cpu->set_eflags(c.eflags);
        cpu->seg[CS].load_descriptor(0x0B, 0xFFFF, c.cs_hi);
        cpu->seg[SS].load_descriptor(0x13, 0xFFFF, c.ss_hi);
        // The table, both masks and the CPL are derived here from CR0, EFLAGS and the cached
        // segments, so all of those have to be set first.
        cpu->select_handler_table();
        EXPECT_EQ(cpu->handler_table, cpu->tables[c.slot]);
        EXPECT_EQ(cpu->eip_mask, c.eip_mask);
        EXPECT_EQ(cpu->stack_mask, c.stack_mask);
        EXPECT_EQ(cpu->cpl, c.cpl);
    }
}

TEST_F(dispatch_tables_test, real_mode_makes_cs_writable)
{
    cpu->seg[CS].load_descriptor(0, 0xFFFF, 0x00009A00);  // execute/read code
    ASSERT_EQ(cpu->seg[CS].write_hi, 0u);
    cpu->cr[0] = 0x10;
    cpu->select_handler_table();
    EXPECT_EQ(cpu->seg[CS].write_lo, 0u);
    EXPECT_EQ(cpu->seg[CS].write_hi, 0xFFFFu);
    // The type nibble changes from 0xA, execute/read code, to 3, accessed read/write data, so the
    // cached attributes agree with the opened write range.
    EXPECT_EQ((cpu->seg[CS].raw_hi >> 8) & 0xF, 3u);
}

TEST_F(dispatch_tables_test, sib_words)
{
    struct case_t {
        unsigned mod;
        uint8_t sib;
        uint32_t word;
    };
    // The low byte is the index register number times 4 and the next byte the base times 4, with
    // 0x20 for none: SIB 0x1C has index EBX, 3 * 4 = 0x0C, and base ESP, 4 * 4 = 0x10. Base code 5
    // means no base under mod 0 but EBP under mod 1, which also moves the default segment from DS
    // to SS.
    const case_t cases[] = {
        {0, 0x24, 0x40011020},  // [ESP]: no index, SS
        {0, 0xE4, 0x40011020},  // the scale does not show
        {0, 0x25, 0x60042020},  // no base: disp32, DS
        {0, 0x2D, 0x60042014},  // disp32 + EBP as index, DS
        {1, 0x25, 0x40021420},  // [EBP+disp8]: SS
        {1, 0x28, 0x60020014},  // base EAX, index EBP: DS
        {2, 0x1C, 0x40041000 | 0x0C},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(cpu->sib[c.mod][c.sib], c.word) << c.mod << " " << int(c.sib);
}

TEST_F(dispatch_tables_test, decode_flags)
{
    unsigned one_byte = 0;
    for (unsigned op = 0; op < 256; op++)
        one_byte += cpu->one_byte_ops[op];
    EXPECT_EQ(one_byte, 94u);
    for (uint8_t op : {0x06, 0x3F, 0x61, 0x90, 0xC3, 0xF1, 0xFD})
        EXPECT_EQ(cpu->one_byte_ops[op], 1u) << int(op);
    // These opcodes are followed by an immediate, a far pointer or a ModRM byte.
    for (uint8_t op : {0x05, 0x62, 0x9A, 0xC2, 0xF6})
        EXPECT_EQ(cpu->one_byte_ops[op], 0u) << int(op);
    unsigned shadow = 0;
    for (unsigned op = 0; op < 256; op++)
        shadow += cpu->shadow_ops[op];
    EXPECT_EQ(shadow, 4u);
    // The AND shows that all four entries are set, and with the total of 4 that leaves no other
    // opcode marked: POP SS, MOV to a segment register, IRET and STI.
    EXPECT_EQ(cpu->shadow_ops[0x17] & cpu->shadow_ops[0x8E] & cpu->shadow_ops[0xCF] & cpu->shadow_ops[0xFB], 1u);
}

TEST_F(dispatch_tables_test, hook_pattern_covers_every_token_holding_its_bits_but_no_invalid_one)
{
    cpu->set_hook_token(0x0B0F);
    const handler_address_t hook = run::as_address(&hook_stub<block_a>);
    // A token matches when it contains every bit of 0x0B0F; further bits do not matter. 0x2F1F
    // qualifies, while 0x0A0F lacks bit 8.
    for (uint16_t t : {0x0B0F, 0x0BFF, 0x2F1F})
        EXPECT_EQ(cpu->tables[0][t], hook) << std::hex << t;
    EXPECT_NE(cpu->tables[0][0x0A0F], hook);
    // 0F 0F and FF /7 stay invalid.
    for (uint16_t t : {0x0F0F, 0x3BFF})
        EXPECT_EQ(cpu->tables[0][t], run::as_address(&run::raise_invalid_opcode<false>)) << std::hex << t;
    // Every token contains the bits of 0, yet 0 must not hook everything: it takes the hook out
    // again.
    cpu->set_hook_token(0);
    EXPECT_NE(cpu->tables[0][0x0B0F], hook);
}

} // namespace
} // namespace i386::testing
