/*
 * Takes asynchronous_task_t from idle through running to its end, as idle or failed, and checks
 * what its owner can read on the way: state, progress, title, detail and queued messages. A body
 * given to begin_async() runs beside the test, which waits for the end before it judges the
 * result; where order matters, atomic flags hold one side back. Time comes from a clock the
 * fixture sets, and one test swaps the launcher for one that throws.
 */
#include "install/asynchronous_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "lib/exception.h"
#include "tests/install/install_test_support.h"

namespace {

using install_test::wait_until_done;

class asynchronous_task_test : public testing::Test {
protected:
    asynchronous_task_test()
    {
        // pulse() is paced by this clock, so a test moves time by adding to now instead of
        // sleeping.
        task.clock = [this] { return now; };
    }

    void run(std::function<bool()> body)
    {
        task.begin_async("Working…", "first", std::move(body));
        wait_until_done(task);
    }

    // An empty queue pops as an empty text, so has_messages(), not the text, has to end the loop.
    std::vector<std::string> drained()
    {
        std::vector<std::string> texts;
        while (task.has_messages())
            texts.push_back(task.pop_message());
        return texts;
    }

    install_test::environment_t env;
    asynchronous_task_t task{env.host, env.folders, env.log};
    int64_t now = 1'000'000'000;
};

TEST_F(asynchronous_task_test, a_new_task_is_idle_and_empty)
{
    std::string title = "x", detail = "y";
    EXPECT_EQ(task.state, asynchronous_task_t::idle);
    EXPECT_EQ(task.get_status(title, detail), 0.0f);
    EXPECT_EQ(title, "");
    EXPECT_EQ(detail, "");
    EXPECT_EQ(task.pop_message(), "");
    EXPECT_FALSE(task.has_messages());
}

// How each way of ending a body leaves the state, the progress and the queue.
TEST_F(asynchronous_task_test, endings_of_a_body)
{
    struct case_t {
        const char* what;
        std::function<bool()> body;
        uint32_t state;
        float progress;  // after the end; -1 for "unchanged from the last set_progress"
        std::vector<std::string> messages;
    };
    asynchronous_task_t* t = &task;
    const case_t cases[] = {
        {"returns false", [] { return false; }, asynchronous_task_t::idle, 1.0f, {}},
        {"posts, then returns",
         [t] { return t->post_message("Unable to locate any known games in target directory."); },
         asynchronous_task_t::failed, 1.0f, {"Unable to locate any known games in target directory."}},
        {"throws a text with %s",
         [t]() -> bool {
             // A throw keeps the progress reached, here 0.25, while a body that returns ends at
             // 1.0.
             t->set_progress(0.25f);
             throw zul::string_exception_t(std::string_view("file 100%s.dat"));
         },
         asynchronous_task_t::failed, 0.25f, {"file 100%s.dat"}},
        {"throws a standard exception", []() -> bool { throw std::runtime_error("disk gone"); },
         asynchronous_task_t::failed, 0.0f, {"disk gone"}},
        {"throws something else after a message",
         [t]() -> bool {
             // The generic text is for an empty queue: a message already posted stands alone when
             // the thrown value has no text.
             t->post_message("first problem");
             throw 42;
         },
         asynchronous_task_t::failed, 0.0f, {"first problem"}},
        {"throws something else with an empty queue", []() -> bool { throw 42; }, asynchronous_task_t::failed, 0.0f,
         {"Unexpected exception error."}},
        {"is empty", nullptr, asynchronous_task_t::failed, 0.0f, {"bad_function_call"}},
    };
    // One task serves all cases, so leftovers would show: the case after the 0.25 one expects 0.0
    // again.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // For the nullptr case the task still starts; calling the empty function then throws
        // std::bad_function_call, whose text becomes the message.
        run(c.body);
        std::string title, detail;
        EXPECT_EQ(task.state, c.state);
        EXPECT_EQ(task.get_status(title, detail), c.progress);
        EXPECT_EQ(title, "Working…");
        EXPECT_EQ(detail, "first");
        EXPECT_EQ(drained(), c.messages);
    }
}

// A body goes on after it posts; the owner, who may destroy the task once it
// has ended, must not see it end before the body has returned.
TEST_F(asynchronous_task_test, a_message_does_not_end_the_task_before_its_body)
{
    std::atomic<bool> seen{false};
    std::atomic<bool> returned{false};
    task.begin_async("t", "", [&] {
        task.post_message("NOTES.TXT is not a recognized image file or directory");
        while (!seen)
            std::this_thread::yield();
        returned = true;
        return false;
    });
    while (!task.has_messages())
        std::this_thread::yield();
    // The queue is filled but the body still spins, so a post_message() that ended the task by
    // itself would show here.
    EXPECT_EQ(task.state, asynchronous_task_t::running);
    seen = true;
    wait_until_done(task);
    EXPECT_TRUE(returned);
    EXPECT_EQ(task.state, asynchronous_task_t::failed);
    EXPECT_EQ(drained(), std::vector<std::string>{"NOTES.TXT is not a recognized image file or directory"});
}

TEST_F(asynchronous_task_test, a_cancel_before_the_first_check_ends_the_body)
{
    std::atomic<bool> go{false};
    std::atomic<bool> after_check{false};
    task.begin_async("t", "", [&] {
        while (!go)
            std::this_thread::yield();
        task.check_cancel();
        after_check = true;
        return true;
    });
    // A start clears an earlier request, so the cancel has to follow begin_async(); go then lets
    // the body reach its check.
    task.cancel();
    go = true;
    wait_until_done(task);
    EXPECT_FALSE(after_check);
    EXPECT_EQ(task.state, asynchronous_task_t::failed);
    EXPECT_EQ(drained(), std::vector<std::string>{"Operation cancelled."});
}

TEST_F(asynchronous_task_test, a_restart_begins_clean)
{
    // Leaves progress 0.7, a cancel request and an unread message behind for the next start to
    // clear.
    run([&]() -> bool {
        task.set_progress(0.7f);
        task.cancel();
        task.check_cancel();
        return true;
    });
    ASSERT_TRUE(task.has_messages());

    std::atomic<bool> saw_clean{false};
    run([&] {
        std::string title, detail;
        saw_clean = !task.has_messages() && !task.cancel_requested && task.get_status(title, detail) == 0.0f &&
                    title == "Working…" && detail == "first";
        // A request left from the first run would throw here and end the task as failed.
        task.check_cancel();
        return true;
    });
    EXPECT_TRUE(saw_clean);
    EXPECT_EQ(task.state, asynchronous_task_t::idle);
}

TEST_F(asynchronous_task_test, pulse_steps_at_most_once_per_16_ms)
{
    struct case_t {
        float from, to;
    };
    // A step makes the value negative and moves it 0.01 further from zero: 0.5 gives -0.51. From
    // -0.995 it would reach -1.005, past -1, so it starts over at 0.
    const case_t cases[] = {{0.0f, -0.01f}, {-0.995f, 0.0f}, {0.5f, -0.51f}, {-0.42f, -0.43f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.from);
        now += asynchronous_task_t::pulse_interval_ns;
        task.set_progress(c.from);
        task.pulse();
        EXPECT_FLOAT_EQ(task.progress, c.to);
    }

    now += asynchronous_task_t::pulse_interval_ns;
    task.set_progress(0.0f);
    task.pulse();
    // One nanosecond short, so this pulse is dropped. It must not restart the interval either: the
    // next one comes 1 ns later, a full interval after the last step, and has to count.
    now += asynchronous_task_t::pulse_interval_ns - 1;
    task.pulse();
    EXPECT_FLOAT_EQ(task.progress, -0.01f);
    now += 1;
    task.pulse();
    EXPECT_FLOAT_EQ(task.progress, -0.02f);
}

// Left `running`, a task whose thread never started would keep an owner that
// cancels and waits waiting for ever.
TEST_F(asynchronous_task_test, a_worker_that_cannot_start_fails_the_task)
{
    task.launcher = [](std::function<bool()>) -> std::future<bool> {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread constructor failed");
    };
    // The error reaches the caller and is also queued as a message, with the state set to failed.
    EXPECT_THROW(task.begin_async("t", "", [] { return true; }), std::system_error);
    EXPECT_EQ(task.state, asynchronous_task_t::failed);
    const std::vector<std::string> messages = drained();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("thread constructor failed"), std::string::npos);
}

} // namespace
