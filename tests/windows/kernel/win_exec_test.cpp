// What CreateProcess and WinExec do once the core has made a process,
// shown on a process built by hand: the PROCESS_INFORMATION, and WinExec's
// wait for the first GetMessage.

#include "tests/windows/core/thread_fixture.h"

namespace windows_test {
namespace {

struct win_exec_test : thread_fixture_t {
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        caller = make_running_thread();
        child = add_process();
        process(child).main_thread = make_thread(child);
        buffer = process().reserve_virtual(0x1000, 0);
    }
    void TearDown() override
    {
        if (!child_ended)
            process(child).main_thread.reset();
    }

    // Runs the wait on the caller's call and lets host time pass 10 ms at a
    // time until it ends, `step` after each slice; the milliseconds it took.
    uint64_t wait(const std::function<void(uint64_t)>& step)
    {
        const uint64_t start = environment().elapsed_ms();
        process().body = [this] {
            process().wait_for_first_message(child.handle());
            return 32u;
        };
        call_row(row);
        for (int slices = 0; suspended() && slices < 2000; ++slices) {
            step(environment().elapsed_ms() - start);
            advance_ms(10);
            run();
        }
        EXPECT_FALSE(suspended());
        EXPECT_EQ(cpu().regs[i386::EAX], 32u);
        return environment().elapsed_ms() - start;
    }

    const api_table_entry_t row = test_row("WinExecWait", &thread_process_t::running_body);
    live_handle_t<thread_t> caller;
    live_handle_t<process_t> child;
    bool child_ended = false;
    windows_process_t::reservation_t buffer;
};

TEST_F(win_exec_test, process_information_holds_a_new_handle_of_the_main_thread)
{
    windows_process_t& p = process();
    EXPECT_EQ(p.report_created_process(child.handle(), buffer.address), 1u);
    uint32_t information[4];
    std::memcpy(information, buffer.host, sizeof information);
    const live_handle_t<thread_t>& main = process(child).main_thread;
    EXPECT_EQ(information[0], child.handle());
    EXPECT_NE(information[1], main.handle());
    EXPECT_EQ(environment().handle_table->lookup(information[1]), main.object());
    EXPECT_EQ(information[2], child->id);
    EXPECT_EQ(information[3], main->thread_id);
    // No structure asked for; a handle that is no process.
    EXPECT_EQ(p.report_created_process(child.handle(), 0), 1u);
    EXPECT_EQ(p.report_created_process(caller.handle(), buffer.address), 0u);
    EXPECT_EQ(p.report_created_process(0, buffer.address), 0u);
}

TEST_F(win_exec_test, the_wait_ends_on_the_first_get_message)
{
    const uint64_t took = wait([this](uint64_t elapsed) {
        if (elapsed >= 50)
            process(child).message_loop_seen = 1;
    });
    EXPECT_GE(took, 50u);
    EXPECT_LE(took, 80u);
}

TEST_F(win_exec_test, the_wait_ends_when_the_process_ends_first)
{
    // A third process keeps the game running once the child has gone.
    const live_handle_t<process_t> other = add_process();
    const uint64_t took = wait([this](uint64_t elapsed) {
        if (elapsed >= 30 && !child_ended) {
            process(child).main_thread.reset();
            environment().terminate_process(child);
            child_ended = true;
        }
    });
    EXPECT_GE(took, 30u);
    EXPECT_LE(took, 60u);
}

TEST_F(win_exec_test, the_wait_gives_up_after_ten_seconds)
{
    const uint64_t took = wait([](uint64_t) {});
    EXPECT_GE(took, 10000u);
    EXPECT_LE(took, 10030u);
}

} // namespace
} // namespace windows_test
