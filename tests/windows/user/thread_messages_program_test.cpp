// w2.exe runs on a win32 machine: two threads with a window and a
// GetMessage loop each exchange posted, sent, callback, notify and thread
// messages, and a 50 ms timer ticks three times. The log it writes to
// C:\W2.TXT gives each delivery's thread, message, result and time.

#include "tests/windows/user/program_fixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace windows_test {
namespace {

struct delivery_t {
    uint32_t thread, message, result, time;
};

struct thread_messages_program_test : program_fixture_t {
    thread_messages_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}

    std::vector<delivery_t> deliveries() const
    {
        std::istringstream lines(fs_test::read_host_file(output / "W2.TXT"));
        std::vector<delivery_t> found;
        delivery_t d;
        while (lines >> std::hex >> d.thread >> d.message >> d.result >> d.time)
            found.push_back(d);
        return found;
    }
};

// The index of the first delivery of the message on the thread; -1 when none.
int find(const std::vector<delivery_t>& log, uint32_t thread, uint32_t message)
{
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].thread == thread && log[i].message == message)
            return int(i);
    return -1;
}

TEST_F(thread_messages_program_test, messages_reach_their_threads_in_order)
{
    const std::string failure = run_program("D:\\W2.EXE");
    ASSERT_EQ(failure, "");
    const std::vector<delivery_t> log = deliveries();
    constexpr uint32_t main = 0, worker = 1, user = 0x400;
    // The send is answered inside the worker's GetMessage, before the
    // message posted ahead of it; the mailbox and the posted queue keep
    // their order.
    const int sent = find(log, worker, user + 2);
    ASSERT_GE(sent, 0);
    EXPECT_EQ(log[size_t(sent)].result, 0x12u);
    ASSERT_GE(find(log, main, user + 2), sent);
    EXPECT_EQ(log[size_t(find(log, main, user + 2))].result, 0x12u);
    EXPECT_LT(sent, find(log, worker, user + 1));
    EXPECT_LT(find(log, worker, user + 3), find(log, worker, user + 4));
    EXPECT_LT(find(log, worker, user + 1), find(log, worker, user + 5));
    EXPECT_GE(find(log, worker, user + 9), 0);
    // The callback runs on the sending thread with the procedure's result.
    const int callback = find(log, main, user + 0x103);
    ASSERT_GE(callback, 0);
    EXPECT_EQ(log[size_t(callback)].result, 0x13u + 7);
    std::vector<uint32_t> ticks;
    for (const delivery_t& d : log)
        if (d.thread == main && d.message == 0x113)
            ticks.push_back(d.time);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_GE(ticks[1] - ticks[0], 50u);
    EXPECT_GE(ticks[2] - ticks[1], 50u);
}

} // namespace
} // namespace windows_test
