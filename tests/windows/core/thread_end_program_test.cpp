// THRDEND.EXE ends a worker thread inside a host call: TerminateThread from
// the main thread while the worker sits in a dialog, a message box and the
// other places a thread waits, and ExitThread inside the worker's own
// callbacks, twenty times over for a visible window destroyed while the
// main thread waits. However it ends, the main thread's TerminateThread
// returns, its wait on the worker ends with the exit code given, the
// worker's windows are gone and the main thread goes on; a thread that has
// ended keeps its code. Freeing the program's own module answers and
// leaves the program running, its entry not run again.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

struct thread_end_row_t {
    const char* argument;
    const char* report;
};

struct thread_end_program_test : program_fixture_t, ::testing::WithParamInterface<thread_end_row_t> {
    thread_end_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
};

TEST_P(thread_end_program_test, the_thread_ends_and_its_caller_goes_on)
{
    EXPECT_EQ(run_program((std::string("D:\\THRDEND.EXE ") + GetParam().argument).c_str()), "");
    EXPECT_EQ(output_file("THRDEND.TXT"), GetParam().report);
}

constexpr const char* terminated = " answer=00000001 wait=00000000 code=0000002a window=00000000 went on";
constexpr const char* exited = " answer=00000000 wait=00000000 code=0000002a window=00000000 went on";

INSTANTIATE_TEST_SUITE_P(
    rows, thread_end_program_test,
    ::testing::Values(thread_end_row_t{"dialog", terminated}, thread_end_row_t{"box", terminated},
                      thread_end_row_t{"message", terminated}, thread_end_row_t{"wait", terminated},
                      thread_end_row_t{"send", terminated}, thread_end_row_t{"enum", terminated},
                      thread_end_row_t{"visible", terminated}, thread_end_row_t{"hidden", terminated},
                      thread_end_row_t{"ended", terminated},
                      thread_end_row_t{"exitproc", exited}, thread_end_row_t{"exittimer", exited},
                      thread_end_row_t{"exitenum", exited}, thread_end_row_t{"exitdestroy", exited},
                      // Twenty workers each, their windows gone with them.
                      thread_end_row_t{"exitvisible", " runs=00000014 went on"},
                      thread_end_row_t{"destroyvisible", " runs=00000014 went on"},
                      // The program's image stays; its entry is not called as a DLL's.
                      thread_end_row_t{"free", " freed=00000001 same=00000001 went on"}),
    [](const ::testing::TestParamInfo<thread_end_row_t>& row) { return std::string(row.param.argument); });

} // namespace
} // namespace windows_test
