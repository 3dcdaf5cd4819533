/*
 * Runs tasks on host threads that are reused between tasks. One mutex guards the worker list and
 * its flags; it is released while a task runs, and ended workers stay listed until a later run or
 * the destructor joins them.
 */
#include "windows/core/host_worker_pool.h"

#include <algorithm>

namespace windows {

host_worker_pool_t::~host_worker_pool_t()
{
    {
        std::lock_guard hold(lock);
        stopping = true;
        for (worker_t& worker : workers)
            worker.wake.notify_one();
    }
    // Joined without the lock, which workers need to leave `serve`.
    for (worker_t& worker : workers)
        if (worker.thread.joinable())
            worker.thread.join();
}

void host_worker_pool_t::run(std::function<void()> task)
{
    std::lock_guard hold(lock);
    reap();
    for (worker_t& worker : workers) {
        if (worker.idle) {
            // Cleared here rather than by the woken worker, so a second run before it wakes cannot
            // overwrite its task.
            worker.idle = false;
            worker.task = std::move(task);
            worker.wake.notify_one();
            return;
        }
    }
    worker_t& worker = workers.emplace_back();
    worker.task = std::move(task);
    try {
        worker.thread = std::thread([this, &worker] { serve(worker); });
    } catch (...) {
        // An entry without a thread would count as busy forever.
        workers.pop_back();
        throw;
    }
}

size_t host_worker_pool_t::idle_count()
{
    std::lock_guard hold(lock);
    return size_t(std::count_if(workers.begin(), workers.end(), [](const worker_t& w) { return w.idle; }));
}

size_t host_worker_pool_t::busy_count()
{
    std::lock_guard hold(lock);
    return size_t(std::count_if(workers.begin(), workers.end(), [](const worker_t& w) { return !w.idle && !w.ended; }));
}

void host_worker_pool_t::serve(worker_t& worker)
{
    std::unique_lock hold(lock);
    for (;;) {
        if (std::function<void()> task = std::move(worker.task)) {
            // A moved-from std::function has an unspecified state, and the wait below tests it.
            worker.task = nullptr;
            hold.unlock();
            task();
            // Destroys the captures before the lock is retaken.
            task = nullptr;
            hold.lock();
        }
        // This worker is not yet marked idle: with four others idle, it ends.
        if (stopping || size_t(std::count_if(workers.begin(), workers.end(), [](const worker_t& w) {
                            return w.idle;
                        })) >= idle_limit)
            break;
        worker.idle = true;
        worker.wake.wait(hold, [&] { return stopping || worker.task; });
        worker.idle = false;
        if (!worker.task)
            break;
    }
    worker.idle = false;
    worker.ended = true;
}

void host_worker_pool_t::reap()
{
    for (auto at = workers.begin(); at != workers.end();) {
        if (at->ended) {
            // `ended` is set under the lock as the worker's last step, so this join cannot
            // deadlock.
            at->thread.join();
            at = workers.erase(at);
        } else {
            ++at;
        }
    }
}

} // namespace windows
