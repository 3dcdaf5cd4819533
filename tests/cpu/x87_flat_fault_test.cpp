// x87 faults in the flat blocks, on the host reservation's holes (see
// x87_fault_rows.h).

#include "tests/cpu/x87_fault_rows.h"

namespace i386::testing {
namespace {

TEST(x87_flat_fault, faults_restart_the_instruction_in_the_flat_blocks)
{
    run_x87_fault_rows(block_id_t::e);
    run_x87_fault_rows(block_id_t::f);
}

} // namespace
} // namespace i386::testing
