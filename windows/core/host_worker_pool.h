#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace windows {

// The host threads of host jobs. A task runs at once on an idle worker, or
// on a new one when none is idle, so jobs never queue behind each other;
// up to `idle_limit` workers stay for the next jobs, the others end.
class host_worker_pool_t {
public:
    static constexpr size_t idle_limit = 4;

    host_worker_pool_t() = default;
    host_worker_pool_t(const host_worker_pool_t&) = delete;
    host_worker_pool_t& operator=(const host_worker_pool_t&) = delete;
    // Ends and joins every worker; a worker still running a task is waited
    // for.
    ~host_worker_pool_t();

    // Throws std::system_error when a worker is needed and cannot start.
    void run(std::function<void()> task);
    size_t idle_count();
    // Workers running a task now.
    size_t busy_count();

private:
    struct worker_t {
        std::thread thread;
        std::function<void()> task;
        std::condition_variable wake;
        bool idle = false;
        bool ended = false;
    };

    void serve(worker_t& worker);
    // Joins the workers that have ended; the caller holds `lock`.
    void reap();

    std::mutex lock;
    bool stopping = false;
    std::list<worker_t> workers;
};

} // namespace windows
