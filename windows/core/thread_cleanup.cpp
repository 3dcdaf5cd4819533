// The end of an emulated thread: ExitThread's clean-up and TerminateThread.

#include "windows/core/call_record.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <algorithm>

namespace windows {

void windows_process_t::close_thread_windows(const live_handle_t<thread_t>& ending)
{
    // A window that cannot be destroyed (a hook refuses, it is half gone)
    // is taken off the thread and closed without messages, so that the
    // loop always ends. A process being torn down runs no guest code, so
    // its windows go that way at once.
    while (!ending->thread_windows.empty()) {
        const live_handle_t<wnd_t> window = ending->thread_windows.front();
        if (!stopping && DestroyWindow(window.handle()) &&
            (ending->thread_windows.empty() || ending->thread_windows.front().base() != window.base()))
            continue;
        if (!ending->thread_windows.empty() && ending->thread_windows.front().base() == window.base())
            abandon_window(window);
    }
}

void windows_process_t::drop_suspended_calls(const live_handle_t<thread_t>& ending, bool own)
{
    const zul::cothread_manager_t::cothread_t* const running = machine->cothreads.current;
    const auto drop_all = [&] {
        while (!ending->call_stack.empty()) {
            call_record_t* const record = ending->call_stack.back();
            ending->call_stack.pop_back();
            if (record->cothread != running)
                owner->remove_call_record(record);
        }
    };
    if (own) {
        drop_all();
        return;
    }
    // The frames unwind on the ending thread's registers (a stack block a
    // handler took gives back its room there), not on those of the thread
    // that ends it, which the CPU holds and gets back.
    const i386::i386_registers_t ender = *cpu;
    static_cast<i386::i386_registers_t&>(*cpu) = ending->saved_registers;
    drop_all();
    static_cast<i386::i386_registers_t&>(*cpu) = ender;
    cpu->select_handler_table();
}

uint32_t windows_process_t::thread_cleanup()
{
    // The call that runs this is never suspended again, so it may hold.
    const live_handle_t<thread_t> ending = calling_thread;
    if (!ending)
        return 0;
    // A thread that ends itself gets its windows' last messages on its own
    // stack, once. Another thread's end runs none of its code: the CPU and
    // the calls that guest code would return to are the ender's. Its
    // windows, and those that a nested end finds, go once `finish` has
    // taken their procedures and the thread's hooks.
    const bool own = !stopping && owner->running_thread.base() == ending.base();
    if (own && ending->exit_stage != thread_t::destroying_windows) {
        ending->exit_stage = thread_t::destroying_windows;
        close_thread_windows(ending);
    }
    ending->exit_stage = thread_t::destroying_windows;
    ending->finish();
    // The suspended calls can never resume; unwound, their handlers let go
    // of what they hold, a modal loop among them. The one running this is
    // left to its dispatcher.
    drop_suspended_calls(ending, own);
    close_thread_windows(ending);
    // Nothing of them stays held for the thread's handles: the dialogs of
    // its unwound modal loops are gone with the rest.
    ending->let_go_of_windows();
    // Its procedures never answer the sends that wait on it now.
    answer_waiting_senders(*ending.object());
    remove_thread_entry(threads, ending);
    owner->remove_ready_thread(ending.handle());
    ending->release(ending.handle());
    calling_thread.reset();
    if (stopping)
        return 0;
    // The process ends with its last thread, as after ExitProcess. Ended
    // from another process, it ends once that one's call has left it.
    if (!has_program_threads() && owner->running_process.object() == object)
        owner->terminate_process(own_process());
    owner->request_switch("Thread cleanup", 1);
    return 0;
}

// The timer thread is the environment's, not the program's, and waits for
// ever.
bool windows_process_t::has_program_threads() const
{
    return std::any_of(threads.begin(), threads.end(),
                       [this](const live_handle_t<thread_t>& left) { return left.base() != timer_thread.base(); });
}

// A thread that has ended keeps the code it ended with, and one that has
// begun to end the code of its ExitThread.
uint32_t windows_process_t::TerminateThread(uint32_t thread_handle, uint32_t exit_code)
{
    // GetCurrentThread's pseudo-handle ends the caller, as a real one does.
    const live_handle_t<thread_t> target = thread_of(thread_handle);
    if (!target)
        return 0;
    if (target->finished)
        return 1;
    // Another process's thread ends on its own process's lists.
    if (windows_process_t* const home = target->process ? target->process->process.get() : nullptr;
        home && home != this) {
        const live_handle_t<process_t> process = target->process;
        home->TerminateThread(target.handle(), exit_code);
        if (process->process && !process->process->has_program_threads())
            owner->terminate_process(process);
        return 1;
    }
    if (target->exit_stage == thread_t::running)
        target->exit_code = exit_code;
    const live_handle_t<thread_t> caller = std::exchange(calling_thread, target);
    thread_cleanup();
    // A thread that ended itself has no caller to come back to.
    if (caller.object() != target.object())
        calling_thread = caller;
    return 1;
}

} // namespace windows
