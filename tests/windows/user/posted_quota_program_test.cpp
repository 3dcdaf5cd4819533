// postquot.exe fills its own posted queue without reading it, once with
// PostMessage and once with PostThreadMessage: the queue stops at the
// quota with ERROR_NOT_ENOUGH_QUOTA, while the timer, paint and quit
// messages the system makes still come and the queue reads back whole.

#include "tests/windows/user/program_fixture.h"

#include <string>

namespace windows_test {
namespace {

struct posted_quota_program_test : program_fixture_t {
    posted_quota_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_F(posted_quota_program_test, a_full_queue_refuses_the_programs_posts_only)
{
    for (const char* filler : {"window", "thread"}) {
        SCOPED_TRACE(filler);
        ASSERT_EQ(run_program((std::string("D:\\POSTQUOT.EXE ") + filler).c_str()), "");
        machine.reset();
        EXPECT_EQ(fs_test::read_host_file(output / "POSTQUOT.TXT"),
                  " posted=00002710 error=00000718 other=00000000 othererror=00000718 timer=00000001"
                  " paint=00000001 read=00002710 quit=00000007 after=00000001\r\n");
    }
}

} // namespace
} // namespace windows_test
