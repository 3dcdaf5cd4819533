// The end of an emulated thread: ExitThread's clean-up and TerminateThread.

#include "windows/core/call_record.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include "board/system.h"

namespace windows {

uint32_t windows_process_t::thread_cleanup()
{
    // The call that runs this is never suspended again, so it may hold.
    const live_handle_t<thread_t> ending = calling_thread;
    if (!ending)
        return 0;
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
    ending->finish();
    // The suspended calls can never resume; the one running this is left
    // to its dispatcher.
    const zul::cothread_manager_t::cothread_t* const running = machine->cothreads.current;
    while (!ending->call_stack.empty()) {
        call_record_t* const record = ending->call_stack.back();
        ending->call_stack.pop_back();
        if (record->cothread != running)
            owner->remove_call_record(record);
    }
    remove_thread_entry(threads, ending);
    owner->remove_ready_thread(ending.handle());
    ending->release(ending.handle());
    calling_thread.reset();
    if (!stopping)
        owner->request_switch("Thread cleanup", 1);
    return 0;
}

uint32_t windows_process_t::TerminateThread(uint32_t thread_handle, uint32_t exit_code)
{
    handle_base_t* const object = handles->lookup(thread_handle);
    if (!object || object->type != thread_t::handle_type)
        return 0;
    auto* const target = static_cast<thread_t*>(object);
    target->exit_code = exit_code;
    const live_handle_t<thread_t> caller = std::exchange(calling_thread, {thread_handle, target});
    thread_cleanup();
    // A thread that ended itself has no caller to come back to.
    if (caller.object() != target)
        calling_thread = caller;
    return 1;
}

} // namespace windows
