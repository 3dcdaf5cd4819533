// Host jobs: the caller parked while other threads run, the result and the
// job's exception, and the teardowns that wait for a running job. Jobs are
// held on latches, never on sleeps.

#include "tests/windows/core/thread_fixture.h"

#include "lib/exception.h"
#include "tests/windows/host_memory.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

namespace windows_test {
namespace {

struct host_jobs : thread_fixture_t {
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        caller = make_running_thread();
    }

    live_handle_t<thread_t> caller;
    const api_table_entry_t job_row = test_row("Job", &thread_process_t::running_job);
};

TEST_F(host_jobs, other_threads_run_while_the_caller_is_parked)
{
    const live_handle_t<thread_t> spinner = make_thread();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    process().job = [released] {
        released.wait();
        return 7u;
    };
    i386::i386_t& c = cpu();
    c.regs[i386::ESI] = 0x51;
    c.regs[i386::EBP] = 0xB9;
    const uint32_t esp = c.regs[i386::ESP], eip = c.eip;
    call_row(job_row);
    ASSERT_TRUE(suspended());
    EXPECT_EQ(caller->wait_word.load(), 0xFFFFFFFFu);
    // The caller polls until its quantum is used up; from then on only the
    // spinner runs.
    for (int t = 0; t < 2; ++t) {
        run();
        tick();
    }
    EXPECT_EQ(running(), spinner.object());
    for (int t = 0; t < 5; ++t) {
        run();
        tick();
        EXPECT_EQ(running(), spinner.object());
    }
    release.set_value();
    caller->host_job->result.wait();
    EXPECT_EQ(caller->wait_word.load(), 0u);
    EXPECT_GE(machine->idle_request.load(), 1u);
    finish_call(caller);
    ASSERT_FALSE(suspended());
    EXPECT_EQ(running(), caller.object());
    EXPECT_EQ(c.regs[i386::EAX], 7u);
    EXPECT_EQ(c.regs[i386::ESI], 0x51u);
    EXPECT_EQ(c.regs[i386::EBP], 0xB9u);
    EXPECT_EQ(c.regs[i386::ESP], esp);
    EXPECT_EQ(c.eip, eip);
    EXPECT_EQ(caller->wait_word.load(), 0u);
    EXPECT_TRUE(caller->wait_list.empty());
    EXPECT_FALSE(caller->host_job);
}

TEST_F(host_jobs, a_thrown_exception_reaches_the_body)
{
    thread_process_t& p = process();
    p.job = []() -> uint32_t { throw zul::string_exception_t("Job failed"); };
    call_row(test_row("Throwing job", &thread_process_t::thrown_job));
    if (suspended())
        caller->host_job->result.wait();
    // The thread is woken however the job ends.
    EXPECT_EQ(caller->wait_word.load(), 0u);
    EXPECT_GE(machine->idle_request.load(), 1u);
    finish_call(caller);
    EXPECT_EQ(p.caught, "Job failed");
    EXPECT_EQ(cpu().regs[i386::EAX], 0xBADu);
    EXPECT_FALSE(caller->host_job);

    p.job = nullptr;
    call_row(test_row("Empty job", &thread_process_t::thrown_job));
    finish_call(caller);
    EXPECT_EQ(p.caught, "bad_function_call");
}

TEST_F(host_jobs, teardowns_wait_for_the_running_job)
{
    for (const bool whole_process : {false, true}) {
        SCOPED_TRACE(whole_process ? "shutdown" : "finish");
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> written{0};
        process().job = [released, &written] {
            released.wait();
            written = 1;
            return 0u;
        };
        call_row(job_row);
        ASSERT_TRUE(suspended());
        std::thread releaser([&release] { release.set_value(); });
        if (whole_process)
            process().shutdown();
        else
            caller->finish();
        EXPECT_EQ(written.load(), 1);
        releaser.join();
        if (!whole_process) {
            process().TerminateThread(caller.handle(), 0);
            caller = make_running_thread();
        }
    }
}

TEST_F(host_jobs, a_thousand_jobs_in_a_row)
{
    thread_process_t& p = process();
    for (uint32_t i = 0; i < 1000; ++i) {
        p.job = [i] { return i * 3; };
        call_row(job_row);
        finish_call(caller);
        ASSERT_EQ(cpu().regs[i386::EAX], i * 3);
        ASSERT_FALSE(caller->host_job);
    }
    EXPECT_EQ(environment().call_pool.size(), 1u);
}

// A job thread the host has no room to make (under an address-space limit
// too small for its stack) is memory the host could not give: the body gets
// the text that ends the game with it, not the library's.
TEST_F(host_jobs, a_job_thread_without_room_fails_as_host_memory)
{
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "needs a tree without AddressSanitizer (the release tree runs it): the sanitizer's shadow "
                    "memory cannot be had under an address-space limit";
#endif
    // The child runs this case alone, so that no thread ended before it
    // left a stack behind for the new one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    thread_process_t& p = process();
    p.job = [] { return 1u; };
    const auto run_without_room = [&] {
        const rlim_t most = host_memory::status_bytes("VmSize") + (1 << 20);
        const rlimit bound{most, most};
        if (setrlimit(RLIMIT_AS, &bound) != 0)
            std::_Exit(2);
        call_row(test_row("Throwing job", &thread_process_t::thrown_job));
        std::fprintf(stderr, "caught=%s eax=%x\n", p.caught.c_str(), unsigned(cpu().regs[i386::EAX]));
        std::_Exit(0);
    };
    EXPECT_EXIT(run_without_room(), ::testing::ExitedWithCode(0),
                "caught=The game used more memory than the host could give eax=bad");
}

} // namespace
} // namespace windows_test
