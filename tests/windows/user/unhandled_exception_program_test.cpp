// w5crash.exe divides by zero without a handler: the unhandled exception
// shows its box, whose text the program's timer reads back into
// C:\W5CRASH.TXT before pressing Enter; the process ends, and the box's
// text does not go to standard error.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct unhandled_exception_program_test : program_fixture_t {
    unhandled_exception_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_F(unhandled_exception_program_test, the_unhandled_exception_box_ends_the_process)
{
    testing::internal::CaptureStderr();
    const std::string outcome = run_program("D:\\W5CRASH.EXE");
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(outcome, "");
    // The box was shown, so its text is not written out; the CPU's own
    // line for the fault stays.
    EXPECT_EQ(errors.find("Unhandled Exception"), std::string::npos) << errors;
    EXPECT_EQ(fs_test::read_host_file(output / "W5CRASH.TXT"),
              "The application encountered an unhandled exception.\n\nType = 0xc0000094.");
}

} // namespace
} // namespace windows_test
