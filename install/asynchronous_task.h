#pragma once

// The base of the installer's long jobs (scan, copy, verify). The owner's
// thread starts a body on a worker thread of its own and polls the title,
// the detail text, the progress and the queued messages; the body reports
// through the same object and stops at the next `check_cancel` once the
// owner has asked it to.
//
// Every error of a body ends as a queued text with the state `failed`, so
// an owner that sees the state leave `running` tells failure from success
// by `has_messages` alone. The state leaves `running` only once the body has
// returned: a body goes on after it posts a message (a scan past a path it
// cannot read, a verifier listing what to clean up), and an owner that took
// the end for its cue would free or reuse what the body still uses.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "game/game_folders.h"

class os_interface_t;
namespace zul {
struct logger_t;
}

class asynchronous_task_t {
public:
    enum state_t : uint32_t { idle = 1, failed = 2, running = 3 };

    // Nanoseconds of a steady clock; tests step their own.
    using clock_t = std::function<int64_t()>;
    // Starts the runner on a thread of its own; throws std::system_error when
    // no thread can be started.
    using launcher_t = std::function<std::future<bool>(std::function<bool()>)>;

    static constexpr int64_t pulse_interval_ns = 16'000'000;

    asynchronous_task_t(os_interface_t& os, const user_folders_t& folders, zul::logger_t& log);
    // Only while not `running`: waits for a worker that is still finishing.
    ~asynchronous_task_t();
    asynchronous_task_t(const asynchronous_task_t&) = delete;
    asynchronous_task_t& operator=(const asynchronous_task_t&) = delete;

    // The owner's side.
    void begin_async(const char* title, const char* detail, std::function<bool()> body);
    float get_status(std::string& title_out, std::string& detail_out);
    bool has_messages();
    std::string pop_message();
    void cancel() { cancel_requested = true; }
    // Waits until the last body started has returned and its runner has
    // ended; an owner calls it before it destroys a task that may still run.
    void wait_for_body();

    // The body's side (each also safe on the owner's thread).
    void set_title(const std::string& text);
    void set_detail(const std::string& text);
    void set_progress(float fraction) { progress = fraction; }
    // Advances the indeterminate progress, at most once per 16 ms.
    void pulse();
    // Queues the text as it stands (never as a format); the task ends
    // `failed` when its body returns. False, so that a body can return its
    // result.
    bool post_message(const char* text);
    // Throws "Operation cancelled." once the owner has asked.
    void check_cancel();

    os_interface_t& os;
    const user_folders_t& folders;
    zul::logger_t& log;
    std::future<bool> result;
    std::atomic<uint32_t> state{idle};
    std::atomic<bool> cancel_requested{false};
    std::recursive_mutex lock;
    std::string title;
    std::string detail;
    // Fraction done, or when negative an animation phase of 0.01 to 1.0.
    std::atomic<float> progress{0.0f};
    std::deque<std::string> messages;
    // The owner may pulse too, so the time is shared.
    std::atomic<int64_t> last_pulse{0};
    clock_t clock = steady_clock_ns;
    launcher_t launcher = launch_thread;

private:
    static int64_t steady_clock_ns();
    static std::future<bool> launch_thread(std::function<bool()> runner);

    bool run_body(const std::function<bool()>& body);
    void queue_message(const char* text, bool only_if_empty);
};
