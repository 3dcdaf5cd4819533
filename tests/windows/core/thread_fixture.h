#pragma once

// A win32 machine with one process on the machine's CPU, its stubs and
// internal code, a page of guest code and threads made as CreateThread
// makes them. Guest code is the stubs' hook and `EB FE` (a spinner); a test
// stands in for a guest RET by moving EIP to the return stub and ESP past
// the frame. Rows of the process's own handlers wait, yield, call guest code
// and run host jobs; a test runs a parked call on to its end.

#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/reserving_host.h"
#include "tests/windows/core/test_row.h"

#include "cpu/i386.h"
#include "windows/core/call_record.h"
#include "windows/core/export_tables.h"
#include "windows/core/guest_block.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace windows_test {

using windows::api_table_entry_t;
using windows::handle_base_t;
using windows::live_handle_t;
using windows::process_t;
using windows::thread_t;
using windows::windows_process_t;

class thread_process_t : public windows_process_t {
public:
    using windows_process_t::windows_process_t;

    uint32_t waiting(const api_table_entry_t&) { return wait_core("Test wait", charge); }
    uint32_t running_body(const api_table_entry_t&) { return body(); }
    uint32_t yielding(const api_table_entry_t&)
    {
        yield("Test yield", 0, 1);
        return 0x600D;
    }
    uint32_t calling(const api_table_entry_t&)
    {
        return call_guest32(guest_function, arguments.data(), uint32_t(arguments.size()));
    }
    uint32_t calling16(const api_table_entry_t&)
    {
        std::vector<uint16_t> words(arguments.begin(), arguments.end());
        return call_guest16(guest_function, words.data(), uint32_t(words.size()));
    }
    uint32_t running_job(const api_table_entry_t&) { return async_run("Test job", job); }
    uint32_t thrown_job(const api_table_entry_t&)
    {
        try {
            return async_run("Test job", job);
        } catch (const std::exception& error) {
            // The job thread lets go of its own counts of the exception
            // after it published it, on the standard library's count, which
            // ThreadSanitizer cannot see; once that thread is idle the
            // counts left are this thread's, so the exception is freed here,
            // after its text is read.
            while (owner->job_workers.busy_count() != 0)
                std::this_thread::yield();
            caught = error.what();
            return 0xBAD;
        }
    }

    bool charge = true;
    std::function<uint32_t()> body;
    uint32_t guest_function = 0;
    std::vector<uint32_t> arguments;
    std::function<uint32_t()> job;
    std::string caught;
    // A guest page holding `JMP $`.
    uint32_t spinner = 0;
};

class thread_fixture_t : public machine_test::machine_fixture_t {
protected:
    static constexpr uint32_t stack_size = 0x10000;

    ~thread_fixture_t() override
    {
        threads.clear();
        holder.reset();
        machine.reset();
    }

    void SetUp() override
    {
        config.host = &space_host;
        start(osenv_t::win32);
        holder = add_process();
        environment().set_running_process(holder);
    }

    windows::windows_t& environment() { return *machine->windows; }
    i386::i386_t& cpu() { return *machine->cpu; }
    thread_process_t& process(const live_handle_t<process_t>& of = {})
    {
        return static_cast<thread_process_t&>(*(of ? of : holder)->process);
    }

    // A process of its own on a CPU of its own, with stubs.
    live_handle_t<process_t> add_process(uint32_t flags = 0)
    {
        windows::windows_t& w = environment();
        i386::i386_t* const own = w.processes.empty() ? machine->cpu : i386::i386_t::create(machine.get(), 0, true);
        auto emulated = std::make_unique<thread_process_t>(w, *own, false);
        live_handle_t<process_t> made = w.create_process_object(w.take_process_id(), flags, {}, std::move(emulated));
        w.processes.push_back(made);
        // User code, as process set-up leaves the CPU.
        own->seg[i386::CS].selector = 0x1B;
        own->select_handler_table();
        thread_process_t& p = static_cast<thread_process_t&>(*made->process);
        p.create_api_stubs();
        p.create_internal_code();
        const windows_process_t::reservation_t code = p.reserve_virtual(0x1000, 0);
        code.host[0] = 0xEB;
        code.host[1] = 0xFE;
        p.spinner = code.address;
        return made;
    }

    // What CreateThread does: the thread with its stack, a second open
    // reference for the thread itself, on the thread list and a ready list;
    // it starts spinning at the top of its stack.
    live_handle_t<thread_t> make_thread(const live_handle_t<process_t>& owner = {}, bool suspended = false,
                                        uint32_t size = stack_size)
    {
        const live_handle_t<process_t> in = owner ? owner : holder;
        windows::windows_t& w = environment();
        windows_process_t& p = *in->process;
        windows::guest_block_t stack(&w, in.handle());
        stack.resize(size, true);
        p.next_thread_id += 4;
        auto made = std::make_unique<thread_t>(*w.handle_table, in, std::move(stack), p.next_thread_id,
                                               suspended ? 1 : 0);
        thread_t* const object = made.get();
        live_handle_t<thread_t> thread(w.handle_table->allocate(std::move(made)), object);
        thread->add_ref();
        thread->saved_registers = *p.cpu;
        thread->saved_registers.eip = static_cast<thread_process_t&>(p).spinner;
        thread->saved_registers.regs[i386::ESP] = thread->stack.guest_address + size - 0x100;
        p.threads.push_back(thread);
        w.update_thread_priority(thread, true);
        // A CreateThread body's request is served after its operand; the
        // tests switch threads themselves.
        w.pending_thread.reset();
        w.switch_request = 0;
        threads.push_back(thread);
        return thread;
    }
    // A new thread of the holder, switched to.
    live_handle_t<thread_t> make_running_thread()
    {
        live_handle_t<thread_t> thread = make_thread();
        environment().switch_thread(thread.handle());
        return thread;
    }

    // What the environment does around a hook operand that runs a row.
    void call_row(const api_table_entry_t& row, const live_handle_t<process_t>& of = {})
    {
        windows::windows_t& w = environment();
        w.switch_request = 0;
        process(of).run_row(row);
        if (w.switch_request)
            w.switch_thread(std::exchange(w.switch_request, 0));
    }

    // Runs guest code of the running thread: the spinner spins, a thread on
    // the return stub resumes its call.
    void run(uint32_t instructions = 100)
    {
        cpu().keep_running = 1;
        cpu().run(instructions);
    }
    // Host time, and what the machine does between slices: fire the
    // scheduler tick, then its event processing.
    void advance_ms(uint64_t ms) { space_host.time += ms * machine_test::fake_host_t::tps / 1000; }
    void tick()
    {
        advance_ms(10);
        environment().scheduler_tick();
        events();
    }
    bool events() { return environment().run_pending_switch(); }

    thread_t* running() { return environment().running_thread.object(); }

    // A call of a row is under way (parked on a wait, a host job or guest
    // code).
    bool suspended() const { return !machine->windows->active_calls.empty(); }
    // Runs the caller until its call has returned: whenever another thread
    // has the CPU and the caller's wait is over, the caller gets it back.
    void finish_call(const live_handle_t<thread_t>& caller)
    {
        for (int slice = 0; suspended() && slice < 10'000'000; ++slice) {
            if (running() != caller.object() && caller->wait_word.load() == 0)
                environment().switch_thread(caller.handle());
            run(10);
        }
        ASSERT_FALSE(suspended());
    }

    // The guest function's RET of a stdcall frame of `count` arguments.
    void guest_return(uint32_t count, uint32_t eax)
    {
        i386::i386_t& c = cpu();
        c.regs[i386::EAX] = eax;
        c.regs[i386::ESP] += 4 + 4 * count;
        c.eip = process().callback_return_stub;
    }

    reserving_host_t space_host;
    live_handle_t<process_t> holder;
    std::vector<live_handle_t<thread_t>> threads;
};

} // namespace windows_test
