// SENDEND.EXE sends from its main thread to a window of a worker that ends
// before it answers: terminated by a third thread while the procedure
// runs, while the message still waits in the worker's mailbox, or inside
// a send back from the main thread's procedure, or ended by the worker
// itself with ExitThread or by its function's return. However the worker
// ends, the send answers 0, as on Windows, and the main thread goes on.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

struct send_end_row_t {
    const char* argument;
    const char* report;
};

struct send_end_program_test : program_fixture_t, ::testing::WithParamInterface<send_end_row_t> {
    send_end_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_P(send_end_program_test, the_send_answers_0_and_the_sender_goes_on)
{
    EXPECT_EQ(run_program((std::string("D:\\SENDEND.EXE ") + GetParam().argument).c_str()), "");
    machine.reset();
    EXPECT_EQ(output_file("SENDEND.TXT"), GetParam().report);
}

constexpr const char* ended = " answer=00000000 wait=00000000 code=0000002a window=00000000 went on";

INSTANTIATE_TEST_SUITE_P(
    rows, send_end_program_test,
    ::testing::Values(send_end_row_t{"serving", ended}, send_end_row_t{"queued", ended},
                      send_end_row_t{"exit", ended}, send_end_row_t{"return", ended},
                      send_end_row_t{"exitproc", ended},
                      // The main thread's send back to the worker answers 0 too.
                      send_end_row_t{"back",
                                     " answer=00000000 back=00000000 wait=00000000 code=0000002a window=00000000 went on"}),
    [](const ::testing::TestParamInfo<send_end_row_t>& row) { return std::string(row.param.argument); });

} // namespace
} // namespace windows_test
