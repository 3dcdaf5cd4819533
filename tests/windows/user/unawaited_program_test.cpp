// UNAWAIT.EXE's worker calls what must not wait for the main thread, which
// waits for the worker and answers no message: ReleaseCapture without the
// capture, which the main thread holds, changes nothing and sends nothing;
// InvalidateRect(NULL) repaints the main thread's window without waiting
// for its frame.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

struct unawaited_row_t {
    const char* argument;
    const char* report;
};

struct unawaited_program_test : program_fixture_t, ::testing::WithParamInterface<unawaited_row_t> {
    unawaited_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_P(unawaited_program_test, the_workers_call_returns_at_once)
{
    EXPECT_EQ(run_program((std::string("D:\\UNAWAIT.EXE ") + GetParam().argument).c_str()), "");
    EXPECT_EQ(output_file("UNAWAIT.TXT"), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    rows, unawaited_program_test,
    ::testing::Values(
        unawaited_row_t{"release", " wait=00000000 answer=00000001 quick=00000001 changed=00000000 capture=00000001"},
        unawaited_row_t{"invalidate",
                        " wait=00000000 answer=00000001 quick=00000001 changed=00000000 capture=00000000"}),
    [](const ::testing::TestParamInfo<unawaited_row_t>& row) { return std::string(row.param.argument); });

} // namespace
} // namespace windows_test
