/*
 * Runs one job body at a time on a worker thread and lets the owner watch it. `begin_async` resets
 * the shared state and hands `run_body` to the launcher; the worker turns exceptions into queued
 * messages and stores the final state as its last step. Texts and messages are shared under one
 * lock, while progress, state and the cancel flag are atomics. An owner polls until the state
 * leaves `running`, then waits for the body and reads the messages.
 */
#include "install/asynchronous_task.h"

#include <chrono>
#include <cmath>
#include <system_error>

#include "lib/exception.h"

asynchronous_task_t::asynchronous_task_t(os_interface_t& os, const user_folders_t& folders, zul::logger_t& log)
    : os(os), folders(folders), log(log)
{
}

asynchronous_task_t::~asynchronous_task_t()
{
    // The runner's thread may still be returning when the owner sees the
    // task end.
    wait_for_body();
}

// Waiting does not use up the future, so this can be called again, as the destructor does. Before
// the first start there is no valid future and it returns at once.
void asynchronous_task_t::wait_for_body()
{
    if (result.valid())
        result.wait();
}

int64_t asynchronous_task_t::steady_clock_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::future<bool> asynchronous_task_t::launch_thread(std::function<bool()> runner)
{
    // The policy is explicit because the default one may defer the runner until someone waits, and
    // an owner that polls the state would never see it end.
    return std::async(std::launch::async, std::move(runner));
}

void asynchronous_task_t::begin_async(const char* title_text, const char* detail_text, std::function<bool()> body)
{
    // Set before the launch, since the worker may store its end state before `launcher` has even
    // returned.
    state = running;
    cancel_requested = false;
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        messages.clear();
    }
    progress = 0.0f;
    set_title(title_text);
    set_detail(detail_text);
    std::future<bool> started;
    try {
        started = launcher([this, body = std::move(body)] { return run_body(body); });
    } catch (const std::exception& error) {
        // Left `running`, an owner that cancels and waits would wait for ever.
        queue_message(error.what(), false);
        state = failed;
        throw;
    }
    result = std::move(started);
}

// The returned value only travels in the future. The end state depends on the messages alone, so a
// body that returns false without a message ends `idle`.
bool asynchronous_task_t::run_body(const std::function<bool()>& body)
{
    bool value = false;
    try {
        value = body();
        progress = 1.0f;
    } catch (const std::exception& error) {
        queue_message(error.what(), false);
    } catch (...) {
        queue_message("Unexpected exception error.", true);
    }
    uint32_t end = idle;
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        if (!messages.empty())
            end = failed;
    }
    // The state goes last: once it has left `running` the owner may destroy
    // or restart the task, and nothing here touches it again.
    state = end;
    return value;
}

void asynchronous_task_t::queue_message(const char* text, bool only_if_empty)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!only_if_empty || messages.empty())
        messages.emplace_back(text);
}

float asynchronous_task_t::get_status(std::string& title_out, std::string& detail_out)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    title_out = title;
    detail_out = detail;
    return progress;
}

bool asynchronous_task_t::has_messages()
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return !messages.empty();
}

std::string asynchronous_task_t::pop_message()
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (messages.empty())
        return {};
    std::string text = std::move(messages.front());
    messages.pop_front();
    return text;
}

void asynchronous_task_t::set_title(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    title = text;
}

void asynchronous_task_t::set_detail(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    detail = text;
}

void asynchronous_task_t::pulse()
{
    const int64_t now = clock();
    if (now - last_pulse < pulse_interval_ns)
        return;
    std::lock_guard<std::recursive_mutex> hold(lock);
    // Goes on from the size of the current value: 0.50 becomes -0.51, then -0.52, and past -1.0 it
    // starts again at 0.
    float next = -0.01f - std::fabs(progress.load());
    if (next < -1.0f)
        next = 0.0f;
    progress = next;
    last_pulse = now;
}

bool asynchronous_task_t::post_message(const char* text)
{
    queue_message(text, false);
    return false;
}

void asynchronous_task_t::check_cancel()
{
    if (cancel_requested)
        throw zul::string_exception_t(std::string_view("Operation cancelled."));
}
