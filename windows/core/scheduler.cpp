// The scheduler: 16 ready lists scanned from level 15 down, quanta charged
// by the "scheduler" tick, switches within the running process made at once
// and switches to another process made by the machine's event processing.

#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/thread_priority.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

// Quantum units a thread gets when its quantum is used up: the foreground
// process's threads get three times as many.
constexpr int32_t foreground_quantum = 18;
constexpr int32_t background_quantum = 6;
// A tick charges 3 units, so a full foreground quantum lasts 18 / 3 = 6 ticks and a background one
// 6 / 3 = 2.
constexpr uint32_t tick_units = 3;
// FS of every thread: GDT entry 7, RPL 3.
constexpr uint16_t info_block_selector = 0x3B;

// Entries are matched by object, so the two handle values may differ. The list's own entry is
// moved out and returned; without a match the caller gets back a copy of what it passed, so the
// result can go onto another list either way.
template <class T>
live_handle_t<T> remove_entry(std::vector<live_handle_t<T>>& list, const live_handle_t<T>& held)
{
    auto entry = std::find_if(list.begin(), list.end(),
                              [&held](const live_handle_t<T>& listed) { return listed.base() == held.base(); });
    if (entry == list.end())
        return held;
    live_handle_t<T> taken = std::move(*entry);
    list.erase(entry);
    return taken;
}

} // namespace

live_handle_t<thread_t> remove_thread_entry(std::vector<live_handle_t<thread_t>>& list,
                                            const live_handle_t<thread_t>& thread)
{
    return remove_entry(list, thread);
}

live_handle_t<process_t> remove_process_entry(std::vector<live_handle_t<process_t>>& list,
                                              const live_handle_t<process_t>& process)
{
    return remove_entry(list, process);
}

// Level 0 is not scanned. With skip_running the running thread is passed over, yet it is still the
// answer when no other thread can run; the result is empty if there is no running thread either.
live_handle_t<thread_t> windows_t::pick_next_thread(bool skip_running)
{
    const uint32_t now = uint32_t(elapsed_ms());
    for (int32_t level = highest_level; level >= 1; --level) {
        for (const live_handle_t<thread_t>& thread : ready_lists[size_t(level)]) {
            if (skip_running && thread.object() == running_thread.object())
                continue;
            // The question has side effects: it may acquire an object and end the thread's wait,
            // so the scan stops at the first yes.
            if (thread->runnable(thread, now))
                return thread;
        }
    }
    return running_thread;
}

// A request below 3 picks; any other value names a thread.
static live_handle_t<thread_t> request_target(windows_t& environment, uint32_t request)
{
    // 2 leaves the running thread out of the scan, while 0 and 1 let it be picked again.
    if (request < 3)
        return environment.pick_next_thread(request == 2);
    handle_base_t* const object = environment.handle_table->lookup(request);
    if (!object || object->type != thread_t::handle_type)
        return {};
    return {request, static_cast<thread_t*>(object)};
}

void windows_t::switch_thread(uint32_t request)
{
    const live_handle_t<thread_t> target = request_target(*this, request);
    if (!target || target.object() == running_thread.object())
        return;
    // A thread of another process needs that process made current first. run_pending_switch does
    // this and then calls back here, where the processes now match and the direct path below is
    // taken.
    if (!running_process || target->process.object() != running_process.object()) {
        pending_thread = target;
        if (!running_process)
            run_pending_switch();
        else
            system->raise_idle_request(1);
        return;
    }
    i386::i386_t& cpu = *system->cpu;
    if (running_thread)
        running_thread->saved_registers = cpu;
    // This must come before the registers are copied: it loads the thread's FS descriptor into
    // target->saved_registers, and the next statement carries it to the CPU.
    running_process->process->set_current_thread(target);
    static_cast<i386::i386_registers_t&>(cpu) = target->saved_registers;
    cpu.select_handler_table();
    running_thread = target;
    cpu.keep_running = 0;
}

void windows_t::request_switch(const char*, uint32_t request)
{
    // Off the root cothread the request is kept as a number and no thread is looked up or picked
    // here.
    if (system->cothreads.current != system->cothreads.root.get()) {
        switch_request = request;
        return;
    }
    pending_thread = request_target(*this, request);
    system->raise_idle_request(1);
}

bool windows_t::run_pending_switch()
{
    // Outside ring 3 the pending thread stays in place, so a later call can still make the switch.
    if (!pending_thread || system->cpu->cpl != 3)
        return false;
    // Emptied before anything else happens, so one request gives one switch and the exit path
    // below can store a new target.
    const live_handle_t<thread_t> target = std::exchange(pending_thread, {});
    // A thread that ended after the request must not get the CPU back.
    if (!target->process || target->finished)
        return false;
    // The registers are saved while the CPU still holds this thread's state, before the process
    // changes. With running_thread empty, switch_thread neither saves them again nor returns early
    // when the target is the same thread.
    if (running_thread) {
        running_thread->saved_registers = *system->cpu;
        running_thread.reset();
    }
    if (target->process.object() != running_process.object())
        set_running_process(target->process);
    while (!exit_queue.empty()) {
        const live_handle_t<process_t> front = exit_queue.front();
        if (front.object() == running_process.object()) {
            // The queued process cannot end under its own CPU: move to the
            // desktop thread's process first, which ends it there.
            pending_thread = handle_table->desktop_thread;
            return run_pending_switch();
        }
        // Off the queue before it is ended, so the loop cannot meet the same process twice.
        exit_queue.pop_front();
        terminate_process(front);
    }
    switch_thread(target.handle());
    return true;
}

// Returns true when a switch was requested. With time left, a thread yields to strictly higher
// levels; threads of its own level wait until the quantum is used up.
bool windows_t::consume_quantum(const live_handle_t<thread_t>& thread, uint32_t units)
{
    thread->quantum -= int32_t(units);
    if (thread->quantum > 0) {
        if (thread->level > highest_level - 1)
            return false;
        const uint32_t now = uint32_t(elapsed_ms());
        for (int32_t level = highest_level; level > thread->level; --level) {
            for (const live_handle_t<thread_t>& ready : ready_lists[size_t(level)]) {
                if (ready->runnable(ready, now)) {
                    request_switch("Higher priority", ready.handle());
                    return true;
                }
            }
        }
        return false;
    }
    // A boost wears off by one for each quantum used up, and the level is worked out again from
    // what remains.
    if (thread->boost > 0)
        --thread->boost;
    // Forced, so that even at an unchanged level the thread goes to the back of its list and its
    // equals come first in the pick requested below.
    update_thread_priority(thread, true);
    const process_t* const foreground = current_thread ? current_thread->process.object() : nullptr;
    if (foreground)
        thread->quantum = thread->process.object() == foreground ? foreground_quantum : background_quantum;
    else
        thread->quantum = thread->process ? background_quantum : foreground_quantum;
    request_switch("Quantum end", 1);
    return true;
}

bool windows_t::update_thread_priority(const live_handle_t<thread_t>& thread, bool force)
{
    // A finished thread that was still a waiter somewhere must not come
    // back onto a list, which would keep it alive.
    if (!thread || thread->finished)
        return false;
    // Read before the level changes, because the thread may be the running one. With nothing
    // running it is 0, so a level of 1 or more requests a switch.
    const int32_t running_level = running_thread ? running_thread->level : 0;
    const uint8_t priority_class = thread->process ? thread->process->priority_class : uint8_t(process_t::normal);
    const int32_t level = priority_level(priority_class, thread->relative_priority, thread->boost);
    if (level == thread->level && !force)
        return false;
    // thread->level tells which list holds the thread, so the removal must precede the assignment.
    // A thread on no list yet is simply added to its new one.
    const live_handle_t<thread_t> moved = remove_thread_entry(ready_lists[size_t(thread->level)], thread);
    thread->level = level;
    ready_lists[size_t(level)].push_back(moved);
    if (level > running_level)
        request_switch("Priority", 1);
    return true;
}

void windows_t::update_process_priorities(const live_handle_t<process_t>& process)
{
    if (!process || process->ended || !process->process)
        return;
    // A copy, so changes to the process's own list cannot disturb the loop.
    const std::vector<live_handle_t<thread_t>> threads = process->process->threads;
    for (const live_handle_t<thread_t>& thread : threads)
        update_thread_priority(thread, false);
}

void windows_t::remove_ready_thread(uint32_t thread_handle)
{
    handle_base_t* const object = handle_table->lookup(thread_handle);
    if (!object || object->type != thread_t::handle_type)
        return;
    auto* const thread = static_cast<thread_t*>(object);
    // The returned entry is dropped, and with it the list's hold on the thread.
    remove_thread_entry(ready_lists[size_t(thread->level)], {thread_handle, thread});
}

// current_thread is the foreground thread, not the one on the CPU: it decides who gets the longer
// quantum and whose windows the three queries below report. Setting it switches nothing.
void windows_t::set_foreground_thread(const live_handle_t<thread_t>& thread) { current_thread = thread; }

live_handle_t<wnd_t> windows_t::thread_active_window() const
{
    return current_thread ? current_thread->active_window : live_handle_t<wnd_t>();
}

live_handle_t<wnd_t> windows_t::thread_focus_window() const
{
    return current_thread ? current_thread->focus_window : live_handle_t<wnd_t>();
}

live_handle_t<wnd_t> windows_t::thread_capture_window() const
{
    return current_thread ? current_thread->capture_window : live_handle_t<wnd_t>();
}

void windows_t::scheduler_tick()
{
    if (shutting_down)
        return;
    // The local copy holds the thread while consume_quantum moves it between lists.
    if (const live_handle_t<thread_t> running = running_thread)
        consume_quantum(running, tick_units);
    else
        request_switch("Tick", 1);
}

// Points FS at the thread's information block, both in the descriptor table and in the thread's
// saved registers. The live CPU is not touched; switch_thread copies the registers over
// afterwards. An empty thread just clears calling_thread.
void windows_process_t::set_current_thread(const live_handle_t<thread_t>& thread)
{
    calling_thread = thread;
    if (!thread)
        return;
    const uint32_t base = thread->info_address();
    uint32_t limit = thread->info_block.size;
    uint32_t flags = 0x400000;  // D/B
    // The descriptor's limit field has 20 bits, so from 1 MB on it counts 4 KB pages: 0x200000
    // becomes 0x200.
    if (limit >= 0x100000) {
        limit >>= 12;
        flags |= 0x800000;  // granularity
    }
    const uint32_t low = (base << 16) | (limit & 0xFFFF);
    // 0xF300 marks a present, writable ring 3 data segment. Base 0x12345678 with limit 0x1000
    // gives low 0x56781000 and high 0x1240F334.
    const uint32_t high = (base & 0xFF000000) | flags | (limit & 0xF0000) | 0xF300 | ((base >> 16) & 0xFF);
    if (descriptor_tables) {
        const uint32_t descriptor[2] = {low, high};
        // Masking off the RPL and table bits leaves 0x38, the byte offset of entry 7.
        std::memcpy(descriptor_tables + (info_block_selector & 0xFFF8), descriptor, sizeof descriptor);
    }
    thread->saved_registers.seg[i386::FS].load_descriptor(info_block_selector, low, high);
}

} // namespace windows
