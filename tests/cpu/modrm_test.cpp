// Every callable ModRM decoder of every block against a small reference
// decoder: 256 ModRM x 256 SIB values with 32-bit addresses and 256 ModRM
// values with 16-bit ones, with edge register values; and the decoders'
// code fetch across a page.

#include <gtest/gtest.h>

#include <cstring>

#include "cpu/modrm.h"
#include "tests/cpu/ea_oracle.h"
#include "tests/cpu/test_machine.h"

namespace i386::testing {
namespace {

// The code the decoders read, away from a page end.
struct alignas(4096) code_page_t {
    uint8_t bytes[4096];
};

template <class B>
void check_block(i386_t& cpu)
{
    set_edge_registers(cpu);
    const run::decoder_tables_t& tables = run::block_decoders<B>();
    static code_page_t page;
    for (unsigned table = 0; table < 3; table++)
        for (unsigned modrm = 0; modrm < 256; modrm++) {
            const bool sib_form = B::addr == 32 && (modrm & 7) == 4 && modrm < 0xC0;
            for (unsigned sib = 0; sib < (sib_form ? 256u : 1u); sib++) {
                std::memset(page.bytes, 0, sizeof page.bytes);
                const std::vector<uint8_t> operand = oracle_operand_bytes(B::addr, modrm, sib);
                std::copy(operand.begin(), operand.end(), page.bytes + 0x100);
                const uint8_t* code = page.bytes + 0x100;
                const uint8_t* start = page.bytes + 0xFE;
                run::modrm_operand_t decoded{};
                ASSERT_TRUE(tables[table][modrm](&cpu, code, start, decoded)) << modrm;
                const oracle_t expected = oracle_decode(cpu, B::addr, modrm, page.bytes + 0x100);
                SCOPED_TRACE(::testing::Message() << "table " << table << " ModRM " << std::hex << modrm << " SIB " << sib);
                EXPECT_EQ(code - (page.bytes + 0x100), ptrdiff_t(expected.length));
                EXPECT_EQ(start, page.bytes + 0xFE);
                EXPECT_EQ(decoded.reg, oracle_register(cpu, table, (modrm >> 3) & 7));
                if (modrm >= 0xC0) {
                    EXPECT_EQ(decoded.rm, oracle_register(cpu, table, modrm & 7));
                } else {
                    ASSERT_EQ(decoded.rm, nullptr);
                    EXPECT_EQ(decoded.address.ea, expected.ea);
                    if (!B::flat)
                        EXPECT_EQ(decoded.address.segment, expected.segment * 32);
                }
                if (::testing::Test::HasFailure())
                    return;
            }
        }
}

TEST(modrm, every_decoder_of_every_block_matches_the_reference)
{
    test_machine_t machine;
    cpu_ptr_t paged = make_paged_cpu(machine);
    check_block<block_a>(*paged);
    check_block<block_b>(*paged);
    check_block<block_c>(*paged);
    check_block<block_d>(*paged);
    committed_machine_t flat_machine;
    cpu_ptr_t flat{i386_t::create(&flat_machine, 0, true)};
    check_block<block_e>(*flat);
    check_block<block_f>(*flat);
}

// A displacement whose bytes straddle two present code pages is read whole
// and the instruction start rebased with it; with the second page missing
// the code page fault is left pending.
TEST(modrm, a_displacement_across_a_code_page)
{
    test_machine_t machine;
    cpu_ptr_t cpu = make_paged_cpu(machine);
    cpu->cr[0] |= 1;
    cpu->seg[CS].load_descriptor(0x08, 0x0000FFFF, 0x00CF9A00);
    cpu->select_handler_table();
    // ModRM 05h at linear 2FFCh; its disp32 at 2FFDh-3000h.
    cpu->eip = 0x2FFA;
    store_host<32>(cpu->ram + 0x2FFD, 0x78563412);
    cpu->ram[0x3000] = 0x9A;
    cpu->flush_tlb();
    ASSERT_TRUE(cpu->page_walk(0x2000));
    const uint8_t* page = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(cpu->tlb[2]));
    const uint8_t* start = page + 0xFFA;
    const uint8_t* code = page + 0xFFD;
    // A run keeps the paged EIP in the code pointer.
    cpu->code_origin = reinterpret_cast<uintptr_t>(start) - cpu->eip;
    run::modrm_operand_t decoded{};
    ASSERT_TRUE(run::block_decoders<block_a>()[run::word_registers][0x05](cpu.get(), code, start, decoded));
    EXPECT_EQ(decoded.address.ea, 0x9A563412u);
    EXPECT_EQ(code - start, 7);

    // Linear 3000h not present.
    page_tables_t tables(*cpu, 0x100000, 0x101000);
    tables.map(0x2000, 0x2000);
    tables.enable();
    ASSERT_TRUE(cpu->page_walk(0x2000));
    page = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(cpu->tlb[2]));
    start = page + 0xFFA;
    code = page + 0xFFD;
    cpu->code_origin = reinterpret_cast<uintptr_t>(start) - cpu->eip;
    EXPECT_FALSE(run::block_decoders<block_a>()[run::word_registers][0x05](cpu.get(), code, start, decoded));
    EXPECT_EQ(cpu->pending_vector, 14u);
    EXPECT_EQ(cpu->pending_error, 0x10u);
    EXPECT_EQ(cpu->cr[2], 0x3000u);
}

} // namespace
} // namespace i386::testing
