/*
 * Sets up and tears down the shared Windows environment, and keeps track of which process is
 * current. A process object enters the handle table, is made current by swapping in its CPU and
 * handle base, and leaves through termination, which purges its threads from the ready lists and
 * its suspended calls. A process that ends itself goes through the exit queue instead, because its
 * own CPU is still in use. Teardown relies on the same termination path, so it first empties the
 * running holders.
 */
#include "windows/core/windows.h"

#include "cpu/i386.h"
#include "game/system_config.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "board/keyboard.h"
#include "board/system.h"
#include "windows/core/call_record.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"

#include <algorithm>
#include <ctime>

namespace windows {

windows_t::windows_t(system_t& machine)
    : video_device_t(*machine.video), system(&machine), handle_table(std::make_unique<handle_table_t>())
{
    // Multiplied before dividing to keep precision: 1,000,000 ticks per second give 10,000 ticks.
    time_slice = machine.ticks_per_second * 10 / 1000;
    start_unix_time = uint64_t(std::time(nullptr));
    start_time = machine.host->now();
    log = machine.logger("win32");
    log_msg = machine.logger("win32-msg");
    log_memory = machine.logger("win32-memory");
    log_sound = machine.logger("win32-sound");
    log_longcall = machine.logger("win32-longcall");
    log_rendertiming = machine.logger("win32-rendertiming");
    log_patches = machine.logger("win32-patches");
    registry.host = machine.host;
    if (machine.config && machine.config->filesystems) {
        // The game's own entries are applied after the stored ones are loaded, so this order must
        // stay.
        registry.load(*machine.config->filesystems);
        registry.apply_game_entries(*machine.config);
    }
}

windows_t::~windows_t()
{
    shutting_down = 1;
    // Key events arrive on the host's input thread, so the listener is taken away under the
    // keyboard's lock before anything it uses goes.
    if (system->keyboard) {
        const std::lock_guard<std::recursive_mutex> held(system->keyboard->lock);
        system->keyboard->key_listener = nullptr;
    }
    const auto let_go = [this] {
        running_process.reset();
        running_thread.reset();
        current_thread.reset();
        pending_thread.reset();
    };
    let_go();
    // Nothing runs now, so no end is postponed.
    while (!processes.empty()) {
        // A copy, because termination erases the list entry that a reference would point to.
        const live_handle_t<process_t> last = processes.back();
        terminate_process(last);
    }
    while (!exit_queue.empty()) {
        const live_handle_t<process_t> first = exit_queue.front();
        exit_queue.pop_front();
        terminate_process(first);
    }
    for (std::vector<live_handle_t<thread_t>>& list : ready_lists)
        list.clear();
    // Again, in case ending the processes filled a holder; none may be left when the table is
    // cleared.
    let_go();
    handle_table->clear();
    call_pool.clear();
    active_calls.clear();
}

void windows_t::on_idle_tick() { system->cpu->keep_running = 0; }

bool windows_t::terminate_process(const live_handle_t<process_t>& process)
{
    if (!process)
        return false;
    // A process from the exit queue was taken off the list when it was queued, so finding no entry
    // is normal here.
    auto entry = std::find_if(processes.begin(), processes.end(), [&process](const live_handle_t<process_t>& p) {
        return p.object() == process.object();
    });
    if (entry != processes.end()) {
        // The host thread's statistics walk the list.
        const std::lock_guard<std::recursive_mutex> held(lock);
        processes.erase(entry);
    }
    // Done before the running-process check, so that a process waiting in the exit queue has no
    // thread left for the scheduler to pick.
    for (std::vector<live_handle_t<thread_t>>& list : ready_lists)
        std::erase_if(list, [&process](const live_handle_t<thread_t>& thread) {
            return thread->process.object() == process.object();
        });
    // Its own thread asked: the scheduler ends it once another process runs.
    if (process.object() == running_process.object()) {
        exit_queue.push_back(process);
        request_switch("Terminate process", 1);
        return false;
    }
    // Kept only to compare addresses after the end; it is not dereferenced.
    const windows_process_t* const ended = process->process.get();
    process->end();
    // Its suspended calls can never resume.
    std::erase_if(active_calls, [ended](const std::unique_ptr<call_record_t>& record) {
        return record->process == ended;
    });
    process->release(process.handle());
    // The one process left is the system process, so no program remains to run.
    if (processes.size() == 1)
        system->request_stop(3);
    return true;
}

live_handle_t<process_t> windows_t::create_process_object(uint16_t id, uint32_t flags,
                                                          const live_handle_t<process_t>& parent,
                                                          std::unique_ptr<windows_process_t> process)
{
    auto object = std::make_unique<process_t>(*handle_table, id, flags, parent, std::move(process));
    // Taken before the move, which leaves the unique pointer empty. A handle of 0 means the table
    // took no object, and the pointer is then not used.
    process_t* const made = object.get();
    const uint32_t handle = handle_table->allocate(std::move(object));
    return handle ? live_handle_t<process_t>(handle, made) : live_handle_t<process_t>();
}

// From the newest: a dying thread's calls go innermost first, which a
// search and erase from the oldest would make quadratic in a deep nesting.
void windows_t::remove_call_record(call_record_t* record)
{
    // A search that can be repeated, since dropping the record may change the list and invalidate
    // an iterator from before.
    const auto listed = [this, record] {
        return std::find_if(active_calls.rbegin(), active_calls.rend(),
                            [record](const std::unique_ptr<call_record_t>& entry) { return entry.get() == record; });
    };
    if (listed() == active_calls.rend())
        return;
    record->drop();
    // The unwinding may have started or ended other calls.
    if (const auto still = listed(); still != active_calls.rend())
        active_calls.erase(std::next(still).base());
}

// An empty process only clears the handle base; the machine keeps its present CPU.
live_handle_t<process_t> windows_t::set_running_process(const live_handle_t<process_t>& process)
{
    live_handle_t<process_t> previous = std::exchange(running_process, process);
    if (!process) {
        handle_table->base = 0;
        return previous;
    }
    if (process->process) {
        i386::i386_t* const next = process->process->cpu;
        // Must be read before the swap, while the machine still points to the outgoing CPU. If
        // that one stopped at 5,000 and the next stands at 3,000, the next is raised to 5,000.
        cycle_high_water = std::max(cycle_high_water, system->cpu->instruction_count);
        system->cpu = next;
        system->slice_cpu = next;
        // The current slice ends and the run loop goes on with this CPU.
        if (next->instruction_count < cycle_high_water) {
            next->instruction_count = cycle_high_water;
            next->keep_running = 0;
        }
    }
    // The id fills the top 12 bits of a handle: id 5 gives 500000h, and 4095 gives FFF00000h, the
    // largest that fits.
    handle_table->base = uint32_t(process->id) << 20;
    return previous;
}

uint16_t windows_t::take_process_id()
{
    // As many tries as there are ids, so each is looked at once before giving up. The search goes
    // on from the last id handed out, which delays the reuse of a freed one.
    for (uint16_t tries = 0; tries < last_process_id; ++tries) {
        const uint16_t id = next_process_id;
        // 4095 is followed by 1, which keeps 0 free to mean that no id was found.
        next_process_id = id == last_process_id ? 1 : id + 1;
        const bool in_use = std::any_of(handle_table->objects.begin(), handle_table->objects.end(),
                                        [id](const std::unique_ptr<handle_base_t>& object) {
                                            return object->type == process_t::handle_type &&
                                                   static_cast<const process_t&>(*object).id == id;
                                        });
        if (!in_use)
            return id;
    }
    return 0;
}

uint64_t windows_t::host_ticks_since_start() const { return system->host->now() - start_time; }

// Multiplied first, so that fractions of a second survive: 2,500 ticks at 1,000 per second give
// 2,500 ms, not 2,000.
uint64_t windows_t::elapsed_ms() const { return host_ticks_since_start() * 1000 / system->ticks_per_second; }

} // namespace windows
