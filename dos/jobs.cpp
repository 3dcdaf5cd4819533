// Host jobs: slow file work runs on the kernel's one worker thread while the
// guest stays on its INT 21h hook with interrupts enabled. Each pass of the
// hook asks the job's future whether it is done, never waiting; the pick-up
// puts back the registers of the call with the job's results in them.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <chrono>

void dos_t::park(i386::i386_t& cpu)
{
    cpu.eip = (cpu.eip - 4) & 0xFFFF;
    cpu.flags_sys |= 0x200;
}

bool dos_t::start_job(i386::i386_t& cpu, std::function<bool()> work, std::function<void(bool)> completion)
{
    saved_registers = cpu.registers();
    pending_ss = cpu.seg[i386::SS].selector;
    pending_sp = uint16_t(cpu.regs[i386::ESP]);
    auto promise = std::make_shared<std::promise<bool>>();
    if (pending_job.valid())
        pending_job.wait();
    pending_job = promise->get_future();
    pending_completion = std::move(completion);
    {
        std::lock_guard hold(worker_lock);
        worker_task = [promise, work = std::move(work)] {
            try {
                promise->set_value(work());
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        };
        // A worker the host has no room to start ends the game: the job
        // goes with its promise, so that nothing waits for it.
        if (!worker.joinable()) {
            try {
                worker = std::thread(&dos_t::run_worker, this);
            } catch (...) {
                worker_task = nullptr;
                pending_job = {};
                pending_completion = nullptr;
                throw;
            }
        }
    }
    worker_wake.notify_one();
    park(cpu);
    return false;
}

void dos_t::run_worker()
{
    std::unique_lock hold(worker_lock);
    for (;;) {
        worker_wake.wait(hold, [this] { return worker_quit || worker_task; });
        if (!worker_task)
            return;
        std::function<void()> task = std::move(worker_task);
        worker_task = nullptr;
        hold.unlock();
        task();
        hold.lock();
    }
}

// Takes the finished job's result (its error is raised here) and runs its
// completion step; the registers stay as the job left them in the copy.
bool dos_t::take_pending_result()
{
    std::future<bool> job = std::move(pending_job);
    std::function<void(bool)> completion = std::move(pending_completion);
    pending_completion = nullptr;
    const bool success = job.get();
    if (completion)
        completion(success);
    return success;
}

void dos_t::poll_pending()
{
    i386::i386_t& cpu = this->cpu();
    if (pending_job.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready) {
        park(cpu);
        return;
    }
    const bool success = take_pending_result();
    cpu.registers() = saved_registers;
    cpu.select_handler_table();
    write_carry(success, 4);
}

// The launcher's wait: a parked exit ends at once, a file job when its host
// work returns. Its result and registers give way to the new program's.
void dos_t::finish_pending_job()
{
    finished_requests.clear();
    if (!pending_job.valid())
        return;
    stop_waiting = 1;
    std::future<bool> job = std::move(pending_job);
    pending_completion = nullptr;
    try {
        job.get();
    } catch (...) {
        stop_waiting = 0;
        throw;
    }
    stop_waiting = 0;
}
