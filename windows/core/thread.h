#pragma once

#include "cpu/registers.h"
#include "windows/core/event.h"
#include "windows/core/guest_block.h"
#include "windows/core/process.h"
#include "windows/core/syncobj.h"
#include "windows/core/thread_messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace i386 {
class i386_t;
}

namespace windows {

class call_record_t;
class wnd_t;

// A blocking piece of host work that runs on a host thread of its own while
// its emulated thread is parked (`windows_process_t::async_run`). The job
// stays here on the emulation thread; its host thread only calls it and
// publishes the result through the promise it owns.
struct host_job_t {
    std::function<uint32_t()> job;
    std::future<uint32_t> result;
};

// An emulated Win32 thread: a waitable kernel object with its guest stack
// and thread information block, the registers it has while off the CPU,
// what the scheduler orders it by, its current wait and the window
// manager's per-thread state.
//
// The wait word is 0 while the thread does not wait, else the deadline of
// its wait in environment milliseconds; FFFFFFFFh also parks a thread for a
// host job. Host jobs clear it from their own host thread, so every write is
// an atomic exchange; nothing else here is touched off the emulation thread.
class thread_t : public syncobj_t, public thread_messages_t {
public:
    static constexpr uint8_t handle_type = 3;
    static constexpr uint32_t info_block_size = 4096;
    // The slots of TlsGetValue and TlsSetValue start here in the block.
    static constexpr uint32_t tls_offset = 0x48;
    static constexpr uint32_t still_active = 259;
    static constexpr uint32_t wait_timeout = 258;
    static constexpr uint32_t wait_abandoned = 0x80;

    // The information block is taken from the stack's owner (plain host
    // memory for a thread without one) and filled in.
    thread_t(handle_table_t& owner, const live_handle_t<process_t>& owning_process, guest_block_t thread_stack = {},
             uint32_t id = 0, uint8_t created_suspended = 0);
    ~thread_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    bool is_signaled() const override { return finished != 0; }
    bool acquire(const live_handle_t<thread_t>&) override { return is_signaled(); }
    // The last handle and the thread's own reference are gone.
    void close(uint32_t handle_value) override;

    // The wait's set-up: one object, the `count` handles of a guest array,
    // or none (Sleep, host jobs). Handles that name no waitable object stay
    // as empty entries. Above 64 handles `begin_wait_multiple` sets nothing
    // up and answers false; a bad array raises the guest's #PF.
    void begin_wait(uint32_t handle_value, uint32_t deadline, uint32_t all);
    bool begin_wait_multiple(i386::i386_t& cpu, uint32_t handles, uint32_t count, uint32_t deadline, uint32_t all);
    void set_wait(uint32_t deadline);
    // Polls the wait once, objects before the deadline: true while the
    // thread still waits. The result of an ended wait goes to the saved EAX.
    bool check_wait(const live_handle_t<thread_t>& self, uint32_t now);
    // Marks the thread finished (waiting for its host job first), empties
    // its hook chains and takes it out of every wait; the mutexes it owns
    // are given up as abandoned.
    void finish();
    bool runnable(const live_handle_t<thread_t>& self, uint32_t now);
    // Gives back the windows the thread holds: its active, focus and
    // capture windows, those it owns (detached) and its modal dialogs.
    void let_go_of_windows();
    // Erases the window's first entry from `thread_windows` or
    // `modal_dialogs`; false when it is not there.
    static bool remove_window(std::vector<live_handle_t<wnd_t>>& windows, const live_handle_t<wnd_t>& window);
    uint32_t info_address() const { return info_block.guest_address; }

    live_handle_t<process_t> process;
    guest_block_t stack;
    guest_block_t info_block;
    uint32_t suspend_count;
    uint8_t finished = 0;
    uint32_t last_error = 0;
    uint32_t last_socket_error = 0;
    // Where the C runtime's strtok goes on for a null string; 0 for none.
    uint32_t strtok_next = 0;
    uint32_t thread_id;
    int32_t quantum = 6;
    int32_t relative_priority = 0;
    int32_t boost = 0;
    int32_t level = 0;
    uint32_t exit_code = 0;
    // How far the thread's end has come: a second ExitThread inside the
    // first one's module notices or window messages, or a TerminateThread
    // meanwhile, goes straight on to what is left, so an end nests at most
    // once, however the guest's procedures call back.
    enum : uint8_t { running, notifying_modules, destroying_windows };
    uint8_t exit_stage = running;
    std::atomic<uint32_t> wait_word{0};
    uint32_t wait_all = 0;
    handle_allocation_t<event_t> queue_event;
    live_handle_t<wnd_t> active_window;
    live_handle_t<wnd_t> focus_window;
    live_handle_t<wnd_t> capture_window;
    std::vector<live_handle_t<wnd_t>> thread_windows;
    std::vector<live_handle_t<wnd_t>> modal_dialogs;
    // {handle, object or empty} per waited handle, in argument order.
    std::vector<live_handle_t<syncobj_t>> wait_list;
    // The records of the thread's API calls in progress, innermost last.
    std::vector<call_record_t*> call_stack;
    std::unique_ptr<host_job_t> host_job;
    uint8_t mouse_move_due = 0;
    uint8_t dialog_ended = 0;
    uint32_t dialog_result = 0;
    i386::i386_registers_t saved_registers;

private:
    // The wait's entry for a handle: its object when it is waitable.
    live_handle_t<syncobj_t> waitable(uint32_t handle_value) const;
    void end_wait(uint32_t result);
    void leave_render_wait();
    void release_wait_list();
    void abandon_mutexes();
    void write_info_block();
};

} // namespace windows
