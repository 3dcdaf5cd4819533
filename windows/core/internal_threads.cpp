// The environment's own threads: emulated threads whose code is host code,
// the bodies of "**internal.dll" exports that never return. The desktop
// thread is the system process's first thread; it makes the idle thread,
// which lets the host sleep while every other thread waits. A process's
// timer thread delivers its multimedia timers.
//
// These bodies stay suspended in waits and yields, and a dying thread's
// call is dropped without unwinding: no owning local lives across a wait or
// a yield, or every run would leak it.

#include "windows/core/handle_table.h"
#include "windows/core/heap.h"
#include "windows/core/mm_timer.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "board/system.h"

namespace windows {

namespace {

constexpr uint32_t desktop_heap_size = 0x10000;
constexpr uint32_t desktop_stack = 0x10000;
constexpr uint32_t message_size = 28;
constexpr uint32_t internal_stack = 0x1000;
constexpr uint32_t attach_process_flags = 0xC0000000;
constexpr uint32_t attach_nothing_flags = 0x80000000;
constexpr uint32_t time_critical = 15;
constexpr uint32_t idle_priority = uint32_t(-15);
constexpr uint32_t no_deadline = 0xFFFFFFFF;

} // namespace

live_handle_t<thread_t> windows_process_t::create_desktop_thread()
{
    setup();
    const uint32_t heap = HeapCreate(0, desktop_heap_size, desktop_heap_size);
    if (handle_base_t* const object = handles->lookup(heap); object && object->type == heap_t::handle_type)
        process_heap = {heap, static_cast<heap_t*>(object)};
    const uint32_t entry = get_proc_address("**internal.dll", "__InternalDesktopThread");
    const uint32_t handle = CreateThread(0, desktop_stack, entry, 0, attach_process_flags, 0);
    main_thread = thread_of(handle);
    if (!main_thread)
        return {};
    SetThreadPriority(handle, time_critical);
    main_thread->release(handle);
    handles->set_desktop_thread(main_thread);
    static_cast<i386::i386_registers_t&>(*cpu) = main_thread->saved_registers;
    cpu->select_handler_table();
    return main_thread;
}

uint32_t windows_process_t::__InternalDesktopThread()
{
    {
        const uint32_t entry = get_proc_address("**internal.dll", "__InternalIdleThread");
        const uint32_t handle = CreateThread(0, internal_stack, entry, 0, attach_nothing_flags, 0);
        const live_handle_t<thread_t> idle = thread_of(handle);
        SetThreadPriority(handle, idle_priority);
        if (idle)
            idle->release(handle);
        handles->set_idle_thread(idle);
    }
    create_desktop_window();
    if (const live_handle_t<thread_t>& desktop = handles->desktop_thread)
        SetThreadPriority(desktop.handle(), 0);
    // The desktop's messages; a WM_QUIT starts the loop again on a fresh
    // block.
    while (!stopping) {
        guest_stack_buffer_t message(*cpu, message_size, nullptr, 0, false);
        while (GetMessageAW<false>(message.address(), 0, 0, 0)) {
            TranslateMessage(message.address());
            DispatchMessageAW<false>(message.address());
        }
    }
    return 0;
}

uint32_t windows_process_t::__InternalIdleThread()
{
    while (!stopping) {
        // Raising the request ends the current slice, and at level 2 the
        // machine sleeps the host once no thread is ready.
        machine->raise_idle_request(2);
        yield("Idle", 1, 0);
    }
    return 0;
}

uint32_t windows_process_t::__InternalTimerThread()
{
    while (!stopping) {
        // The sequencers' due events, one WOM_DONE per device, then one
        // expiry per timer; all of them always.
        uint64_t next_wake = timers_t::never;
        mci_sequencer_tick(machine->host->now(), machine->host->ticks_per_second(), next_wake);
        const bool delivered = serve_waveouts();
        const bool fired = serve_timers();
        if (mm_timer_id != mm_timer_t::no_timer)
            machine->timers.set_timer(mm_timer_id, next_wake, 0);
        if (fired || delivered)
            continue;
        calling_thread->set_wait(no_deadline);
        yield("Timer", 1, 0);
    }
    return 0;
}

// Each timer fires at most once per pass, in creation order; a timer that
// expired several times meanwhile fires in as many passes, one after the
// other.
bool windows_process_t::serve_timers()
{
    bool busy = false;
    for (size_t index = 0; index < mm_timers.size();) {
        mm_timer_t& timer = *mm_timers[index];
        if (timer.pending == 0) {
            ++index;
            continue;
        }
        --timer.pending;
        const uint32_t callback = timer.callback;
        const uint32_t flags = timer.flags;
        const uint32_t user_data = timer.user_data;
        const uint32_t timer_id = timer.timer_id;
        if (timer.periodic)
            ++index;
        else
            mm_timers.erase(mm_timers.begin() + ptrdiff_t(index));
        busy = true;
        if (flags & (mm_timer_t::event_set_flag | mm_timer_t::event_pulse_flag)) {
            SetEvent(callback);
            if (flags & mm_timer_t::event_pulse_flag)
                ResetEvent(callback);
        } else if (is_far_procedure(callback)) {
            const uint16_t words[8] = {uint16_t(timer_id), 0, uint16_t(user_data >> 16), uint16_t(user_data), 0, 0, 0, 0};
            call_guest16(callback, words, 8);
        } else {
            const uint32_t arguments[5] = {timer_id, 0, user_data, 0, 0};
            call_guest32(callback, arguments, 5);
        }
    }
    return busy;
}

void windows_process_t::timer_thread_init()
{
    if (mm_timer_id == mm_timer_t::no_timer)
        mm_timer_id = machine->timers.add_timer("mmtimer", [this](timers_t::id_t, uint64_t) { wake_timer_thread(); });
    const char* const module = is_16bit ? "**INTERNAL.DLL" : "**internal.dll";
    const char* const name = is_16bit ? "__INTERNALTIMERTHREAD" : "__InternalTimerThread";
    const uint32_t handle = CreateThread(0, internal_stack, get_proc_address(module, name), 0, 0, 0);
    timer_thread = thread_of(handle);
    SetThreadPriority(handle, time_critical);
}

void windows_process_t::wake_timer_thread()
{
    if (!timer_thread)
        return;
    timer_thread->wait_word.exchange(0);
    owner->request_switch("Timer", timer_thread.handle());
}

} // namespace windows
