// LASTTHRD.EXE ends its last thread without ExitProcess: its entry returns,
// it calls ExitThread, it terminates itself through the pseudo-handle or a
// real handle, or its worker terminates itself after the main thread has
// ended. The process ends there, as after ExitProcess: as the top program
// the run ends, as a child the parent's wait on it answers 0 and the
// child's thread keeps its code. A child whose only thread its parent
// terminates ends the same way.

#include "tests/windows/user/program_fixture.h"

#include "board/system.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

struct last_thread_program_test : program_fixture_t, ::testing::WithParamInterface<const char*> {
    last_thread_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
};

TEST_P(last_thread_program_test, the_top_program_ends_the_run)
{
    EXPECT_EQ(run_program((std::string("D:\\LASTTHRD.EXE ") + GetParam()).c_str()), "");
    // The end of the program's own, not the test's limit.
    EXPECT_EQ(machine->state.load(), 3u);
    EXPECT_EQ(output_file("LASTTHRD.TXT"), " ending");
}

TEST_P(last_thread_program_test, the_parents_wait_on_the_child_ends)
{
    EXPECT_EQ(run_program((std::string("D:\\LASTTHRD.EXE starts ") + GetParam()).c_str()), "");
    EXPECT_EQ(output_file("LASTTHRD.TXT"), " ending");
    EXPECT_EQ(output_file("LASTPRNT.TXT"), " process=00000000 thread=00000000 code=0000002a");
}

INSTANTIATE_TEST_SUITE_P(rows, last_thread_program_test,
                         ::testing::Values("return", "exit", "self", "real", "worker"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

TEST_F(last_thread_program_test, a_child_whose_only_thread_its_parent_terminates_ends)
{
    EXPECT_EQ(run_program("D:\\LASTTHRD.EXE kills"), "");
    EXPECT_EQ(output_file("LASTPRNT.TXT"),
              " blocked=00000000 answer=00000001 process=00000000 thread=00000000 code=0000002a");
    EXPECT_EQ(output_file("LASTTHRD.TXT"), "");
}

} // namespace
} // namespace windows_test
