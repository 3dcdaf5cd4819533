// LEA and MOV over every memory form of every block against the reference
// decoder: LEA's result and the instruction's length, and the segment a
// load reaches (SS for the EBP, ESP and BP bases, an override over all).

#include "tests/cpu/block_harness.h"
#include "tests/cpu/ea_oracle.h"

namespace i386::testing {
namespace {

// Calls `check(modrm, sib)` for every memory form the block's address size
// has: each SIB byte of the a32 SIB forms, one call for the others.
template <class F>
void for_each_memory_form(const block_cpu_t& b, F&& check)
{
    for (unsigned modrm = 0; modrm < 0xC0; modrm++) {
        const bool sib_form = b.addr_bits == 32 && (modrm & 7) == 4;
        for (unsigned sib = 0; sib < (sib_form ? 256u : 1u); sib++) {
            check(modrm, sib);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "ModRM " << std::hex << modrm << " SIB " << sib;
                return;
            }
        }
    }
}

TEST(ea_moves, lea_gives_the_reference_address_and_length)
{
    for_each_block([](block_cpu_t& b) {
        for_each_memory_form(b, [&](unsigned modrm, unsigned sib) {
            set_edge_registers(b.cpu());
            const std::vector<uint8_t> operand = oracle_operand_bytes(b.addr_bits, modrm, sib);
            const oracle_t expected = oracle_decode(b.cpu(), b.addr_bits, modrm, operand.data());
            const unsigned reg = (modrm >> 3) & 7;
            const uint32_t before = b.cpu().regs[reg];
            ASSERT_EQ(b.run(b.join({{0x8D, uint8_t(modrm)}, operand})), 0u);
            EXPECT_EQ(b.cpu().regs[reg], (before & ~b.op_mask()) | (expected.ea & b.op_mask()));
            EXPECT_EQ(b.length, b.prefix().size() + 2 + expected.length);
        });
    });
}

TEST(ea_moves, a_load_reaches_the_default_segment_or_the_override)
{
    // Small registers and displacements keep every address inside RAM.
    constexpr displacements_t small{0x10, 0x1000, 0x1000};
    constexpr uint32_t bases[] = {0x300000, 0, 0x200000, 0x100000};  // ES, CS, SS, DS
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id);
        for (unsigned s : {ES, SS, DS})
            b.cpu().seg[s].base = bases[s];
        for (const bool override : {false, true})
            for_each_memory_form(b, [&](unsigned modrm, unsigned sib) {
                for (unsigned r = 0; r < 8; r++)
                    b.cpu().regs[r] = 0x1000;
                const std::vector<uint8_t> operand = oracle_operand_bytes(b.addr_bits, modrm, sib, small);
                const oracle_t expected = oracle_decode(b.cpu(), b.addr_bits, modrm, operand.data());
                for (unsigned s : {ES, SS, DS})
                    b.write32(bases[s] + expected.ea, 0x11111111 * (s + 1));
                const std::vector<uint8_t> prefix = override ? std::vector<uint8_t>{0x26} : std::vector<uint8_t>{};
                ASSERT_EQ(b.run(b.join({prefix, {0x8B, uint8_t(modrm)}, operand})), 0u);
                const unsigned reached = override ? ES : expected.segment;
                EXPECT_EQ(b.cpu().regs[(modrm >> 3) & 7] & b.op_mask(), (0x11111111 * (reached + 1)) & b.op_mask());
                for (unsigned s : {ES, SS, DS})
                    b.write32(bases[s] + expected.ea, 0);
            });
    }
}

} // namespace
} // namespace i386::testing
