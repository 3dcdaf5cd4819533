/*
 * Carries a thread through its life: the information block the guest reads through FS, its waits,
 * and the clean-up when it ends. A wait is a list of objects plus a deadline in wait_word, where 0
 * means no wait. The scheduler polls it through runnable, which tries the objects, then the
 * deadline, and leaves the result in the saved EAX. Ending has two steps, finish for waits and
 * mutexes and then let_go_of_windows for the window references.
 */
#include "windows/core/thread.h"

#include "cpu/guest_access.h"
#include "windows/core/handle_table.h"
#include "windows/core/mutex.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace windows {

namespace {

// MAXIMUM_WAIT_OBJECTS: a longer list is refused before anything is sized
// from the guest's count.
constexpr uint32_t most_wait_objects = 64;

void put_dword(uint8_t* block, uint32_t offset, uint32_t value) { std::memcpy(block + offset, &value, 4); }

} // namespace

// info_block is built from the stack's owner fields, so stack has to be initialised before it. The
// block is sized before write_info_block, which needs its address.
thread_t::thread_t(handle_table_t& owner, const live_handle_t<process_t>& owning_process, guest_block_t thread_stack,
                   uint32_t id, uint8_t created_suspended)
    : syncobj_t(owner, handle_type, kernel),
      process(owning_process),
      stack(std::move(thread_stack)),
      info_block(stack.owner, stack.owner_handle),
      suspend_count(created_suspended),
      thread_id(id)
{
    info_block.resize(info_block_size, true);
    if (const live_handle_t<event_t> event = make_event_handle(owner, 0, 0)) {
        queue_event = event;
        // The holder takes over the reference the table gave the new event.
        event->release(event.handle());
    }
    write_info_block();
}

thread_t::~thread_t()
{
    if (finished)
        return;
    // An ordinary destruction does the full clean-up; during the table's teardown just the host
    // job and the renderer are waited for.
    if (!releases_suspended) {
        finish();
        return;
    }
    // The table is going: the objects this one would update may be gone.
    finished = 1;
    if (host_job && host_job->result.valid())
        host_job->result.wait();
    leave_render_wait();
}

zul::string_t<char> thread_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Thread]", handle_value);
}

// Lays out the start of the Win32 thread information block: an empty exception chain, the stack's
// top and bottom, the block's own address, the process and thread ids, and the TLS pointer. A
// stack of 0x10000 bytes at 0x400000 puts 0x410000 at offset 4.
void thread_t::write_info_block()
{
    uint8_t* const block = info_block.host;
    std::memset(block, 0, info_block.size);
    const uint32_t base = info_block.guest_address;
    put_dword(block, 0x00, 0xFFFFFFFF);
    put_dword(block, 0x04, stack.guest_address + stack.size);
    put_dword(block, 0x08, stack.guest_address);
    put_dword(block, 0x18, base);
    put_dword(block, 0x20, process ? process->id : 0);
    put_dword(block, 0x24, thread_id);
    put_dword(block, 0x2C, base + tls_offset);
    put_dword(block, 0x30, base + 0x44);
}

void thread_t::close(uint32_t)
{
    // finish walks thread_windows to silence their procedures, so it must run before the windows
    // are let go.
    if (!finished)
        finish();
    let_go_of_windows();
}

void thread_t::let_go_of_windows()
{
    active_window.reset();
    focus_window.reset();
    capture_window.reset();
    while (!thread_windows.empty()) {
        // A copy, so the window survives its removal from the list. Each pass must shorten the
        // list, through the detach or through remove_window, or the loop would not end.
        const live_handle_t<wnd_t> first = thread_windows.front();
        if (first->thread.base() == this)
            first->detach_from_thread();
        else
            remove_window(thread_windows, first);
    }
    while (!modal_dialogs.empty())
        modal_dialogs.pop_back();
}

bool thread_t::remove_window(std::vector<live_handle_t<wnd_t>>& windows, const live_handle_t<wnd_t>& window)
{
    auto entry = std::find_if(windows.begin(), windows.end(), [&window](const live_handle_t<wnd_t>& listed) {
        return listed.base() == window.base();
    });
    if (entry == windows.end())
        return false;
    windows.erase(entry);
    return true;
}

live_handle_t<syncobj_t> thread_t::waitable(uint32_t handle_value) const
{
    handle_base_t* const object = table->lookup(handle_value);
    // The kernel bit is what makes the cast valid. Other handles give an empty entry, which
    // check_wait later reports as a failed wait at that index.
    if (!object || !(object->category & kernel))
        return {};
    return {handle_value, static_cast<syncobj_t*>(object)};
}

void thread_t::release_wait_list()
{
    while (!wait_list.empty())
        wait_list.pop_back();
}

// Leaves exactly one slot in the list. The deadline must not be 0, or runnable would take the
// thread as not waiting.
void thread_t::begin_wait(uint32_t handle_value, uint32_t deadline, uint32_t all)
{
    if (wait_list.empty())
        wait_list.emplace_back();
    while (wait_list.size() > 1)
        wait_list.pop_back();
    wait_list.front() = waitable(handle_value);
    wait_word.exchange(deadline);
    wait_all = all;
}

bool thread_t::begin_wait_multiple(i386::i386_t& cpu, uint32_t handles, uint32_t count, uint32_t deadline,
                                   uint32_t all)
{
    if (count > most_wait_objects)
        return false;
    // Every handle is read before the list changes, so a fault leaves the
    // previous wait as it was.
    uint32_t values[most_wait_objects];
    for (uint32_t i = 0; i < count; ++i)
        values[i] = cpu.flat ? i386::guest_read<32, 4>(cpu, handles + 4 * i) : i386::guest_read<32, 0>(cpu, handles + 4 * i);
    while (wait_list.size() > count)
        wait_list.pop_back();
    wait_list.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        wait_list[i] = waitable(values[i]);
    wait_word.exchange(deadline);
    wait_all = all;
    return true;
}

// With no objects listed, the wait is a plain sleep until the deadline.
void thread_t::set_wait(uint32_t deadline)
{
    release_wait_list();
    wait_word.exchange(deadline);
    wait_all = 0;
}

void thread_t::end_wait(uint32_t result)
{
    release_wait_list();
    wait_word.exchange(0);
    // The guest sees this as its call's return value once switch_thread loads the saved registers.
    saved_registers.regs[i386::EAX] = result;
}

// Returns true while the thread must go on waiting. Objects are tried in list order and the first
// to let the thread through ends the wait with its index: the third gives 2, or wait_abandoned + 2
// for an abandoned mutex.
bool thread_t::check_wait(const live_handle_t<thread_t>& self, uint32_t now)
{
    if (wait_all == 0) {
        for (uint32_t i = 0; i < wait_list.size(); ++i) {
            syncobj_t* const object = wait_list[i].object();
            if (!object) {
                end_wait(wait_abandoned + i);
                return false;
            }
            if (object->try_acquire(self)) {
                // Read before end_wait, which drops the list's hold on the object.
                const bool abandoned =
                    object->type == mutex_t::handle_type && static_cast<mutex_t*>(object)->take_abandoned();
                end_wait(abandoned ? wait_abandoned + i : i);
                return false;
            }
        }
    }
    // Checked after the objects, so one that is ready at the deadline still wins. A deadline of
    // 500 waits at 499 and times out at 500.
    if (wait_word.load() > now)
        return true;
    end_wait(wait_timeout);
    return false;
}

bool thread_t::runnable(const live_handle_t<thread_t>& self, uint32_t now)
{
    // The order matters: a suspended or finished thread must not reach check_wait, which could
    // acquire an object for it.
    return suspend_count == 0 && !finished && (wait_word.load() == 0 || !check_wait(self, now));
}

void thread_t::finish()
{
    // Set first, so that from here on the scheduler neither runs the thread nor puts it back on a
    // ready list.
    finished = 1;
    if (host_job && host_job->result.valid())
        host_job->result.wait();
    leave_render_wait();
    for (std::deque<uint32_t>& chain : hook_chains)
        chain.clear();
    // Its windows receive no message from now on.
    for (const live_handle_t<wnd_t>& window : thread_windows)
        if (uint32_t* procedure = window->long_entry(gwl_wndproc))
            *procedure = 0;
    const live_handle_t<thread_t> self(handle, this);
    // The wait list is the way to the objects that hold this thread as a waiter, so it is walked
    // before it is released.
    for (const live_handle_t<syncobj_t>& entry : wait_list)
        if (entry)
            entry->remove_waiter(self);
    release_wait_list();
    abandon_mutexes();
}

// A render worker must not release a thread that is gone: the thread takes
// itself out of the renderer's wait, then waits out a release that took it
// first.
void thread_t::leave_render_wait()
{
    windows_process_t* const emulated = process ? process->process.get() : nullptr;
    if (!emulated)
        return;
    thread_t* expected = this;
    // Clears the slot if it names this thread; another thread's render wait stays as it is.
    emulated->render_waiter.compare_exchange_strong(expected, nullptr);
    while (emulated->render_wakes.load() != 0)
        std::this_thread::yield();
}

// A mutex stays with the handle value of its owner, which a later thread may
// be given: a finished owner's mutexes are freed, and their first waiters
// learn that they were abandoned.
void thread_t::abandon_mutexes()
{
    windows_process_t* const emulated = process ? process->process.get() : nullptr;
    for (const std::unique_ptr<handle_base_t>& object : table->objects) {
        if (object->type != mutex_t::handle_type)
            continue;
        auto& mutex = static_cast<mutex_t&>(*object);
        // A thread whose handle is 0 must not match mutexes whose owner field is 0.
        if (mutex.owner != handle || handle == 0)
            continue;
        mutex.abandon();
        if (emulated)
            emulated->wake_first_waiter(mutex);
    }
}

} // namespace windows
