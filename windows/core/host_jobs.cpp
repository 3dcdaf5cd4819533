// Host jobs: blocking host work on a host thread while the calling emulated
// thread is parked and the others run. The thread is a worker of the
// environment's pool: an idle one, or a new one, never one still busy.
//
// The job thread shares only the parked thread's wait word, the machine's
// idle request and the result's state with the emulation thread. The job
// itself stays in the thread's `host_job` on the emulation thread; the job
// thread calls it, clears the wait word, raises the idle request and then
// publishes the result through the promise it shares with the caller, touching nothing of
// the caller after that. `finish` and `shutdown` wait for the result, so
// everything the job thread reaches outlives it.

#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "board/system.h"
#include "lib/host_memory_error.h"

#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace windows {

uint32_t windows_process_t::async_run(const char* job_name, std::function<uint32_t()> job)
{
    thread_t* const caller = calling_thread.object();
    const uint32_t caller_handle = calling_thread.handle();
    if (!caller)
        return job ? job() : throw std::bad_function_call();
    caller->set_wait(0xFFFFFFFF);
    auto record = std::make_unique<host_job_t>();
    record->job = std::move(job);
    auto promise = std::make_shared<std::promise<uint32_t>>();
    record->result = promise->get_future();
    try {
        owner->job_workers.run([work = &record->job, word = &caller->wait_word, machine = machine,
                                promise = std::move(promise)] {
            uint32_t value = 0;
            std::exception_ptr failure;
            try {
                if (!*work)
                    throw std::bad_function_call();
                value = (*work)();
            } catch (...) {
                failure = std::current_exception();
            }
            word->exchange(0);
            machine->raise_idle_request(1);
            if (failure)
                promise->set_exception(failure);
            else
                promise->set_value(value);
        });
    } catch (const std::system_error& error) {
        caller->wait_word.exchange(0);
        // No room for the thread's stack: memory the host could not give.
        if (error.code() == std::errc::resource_unavailable_try_again || error.code() == std::errc::not_enough_memory)
            throw zul::host_memory_error_t();
        throw std::system_error(error.code(), "thread constructor failed");
    }
    caller->host_job = std::move(record);
    // The job's captures (live handles, buffers) go with it, also when a
    // dropped call unwinds from the wait; the thread's end waited for it.
    struct release_t {
        thread_t& caller;
        ~release_t() { caller.host_job.reset(); }
    } release{*caller};
    while (caller->host_job->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        yield(job_name, 0, 1);
    owner->consume_quantum({caller_handle, caller}, 1);
    return caller->host_job->result.get();
}

} // namespace windows
