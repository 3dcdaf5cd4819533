// The run core's fault raisers in a paged and a flat block: the vector, the
// error code, EIP on the first prefix, and #DE carried through the pending
// word although its vector is 0.

#include "tests/cpu/block_harness.h"

#include "cpu/run_core.h"

namespace i386::testing {
namespace {

struct raiser_row_t {
    const char* name;
    run::handler_t paged, flat;
    uint32_t pending, error;
};

TEST(fault_raisers, record_their_fault_and_restart_at_the_first_prefix)
{
    const raiser_row_t rows[] = {
        {"#DE", run::raise_divide_error<false>, run::raise_divide_error<true>, pending_divide_error, 0},
        {"#BR", run::raise_bound<false>, run::raise_bound<true>, 5, 0},
        {"#UD", run::raise_invalid_opcode<false>, run::raise_invalid_opcode<true>, 6, 0},
        {"#GP(0)", run::raise_gp0<false>, run::raise_gp0<true>, 13, 0},
        {"#MF", run::raise_fpu_error<false>, run::raise_fpu_error<true>, 16, 0},
        {"ES", run::raise_segment_fault<false, ES>, run::raise_segment_fault<true, ES>, 13, 0x2B},
        {"SS", run::raise_segment_fault<false, SS>, run::raise_segment_fault<true, SS>, 12, 0x33},
        {"GS", run::raise_segment_fault<false, GS>, run::raise_segment_fault<true, GS>, 13, 0x4B},
    };
    for (const raiser_row_t& row : rows) {
        SCOPED_TRACE(row.name);
        for (block_id_t id : {block_id_t::a, block_id_t::e}) {
            SCOPED_TRACE(block_name(id));
            block_cpu_t b(id);
            b.cpu().seg[ES].selector = 0x2B;
            b.cpu().seg[SS].selector = 0x33;
            b.cpu().seg[GS].selector = 0x4B;
            // The raiser stands in for the token 90h 00h behind a prefix.
            b.cpu().tables[0][0x0090] = run::as_address(b.flat ? row.flat : row.paged);
            const uint64_t before = b.cpu().instruction_count;
            EXPECT_EQ(b.run({0x3E, 0x90, 0x00}), 1u);
            EXPECT_EQ(b.cpu().pending_vector, row.pending);
            EXPECT_EQ(b.cpu().pending_error, row.error);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            EXPECT_EQ(b.cpu().instruction_count - before, 1u);
        }
    }
}

TEST(fault_raisers, a_divide_error_is_delivered_through_vector_0)
{
    block_cpu_t b(block_id_t::d);
    b.cpu().tables[3][0x0090] = run::as_address(&run::raise_divide_error<false>);
    // Vector 0 leads to HLT at 0000h:5000h.
    store_host<32>(b.at(0), 0x00005000);
    b.write(0x5000, {0xF4});
    b.write(block_cpu_t::code_address, {0x90, 0x00});
    b.cpu().eip = block_cpu_t::code_address;
    b.cpu().execute_inner<0>(10);
    EXPECT_EQ(b.cpu().eip, 0x5001u);
    EXPECT_EQ(b.cpu().pending_vector, 0u);
    EXPECT_EQ(b.cpu().regs[ESP], block_cpu_t::stack_top - 6);
    // The return address is the faulting instruction.
    EXPECT_EQ(load_host<16>(b.at(block_cpu_t::stack_top - 6)), block_cpu_t::code_address);
}

TEST(fault_raisers, a_thrown_divide_error_stays_pending)
{
    block_cpu_t b(block_id_t::a);
    b.cpu().report_exception(i386_exception_t{0, 0});
    EXPECT_EQ(b.cpu().pending_vector, pending_divide_error);
    EXPECT_EQ(b.cpu().pending_vector & 0xFF, 0u);
}

} // namespace
} // namespace i386::testing
