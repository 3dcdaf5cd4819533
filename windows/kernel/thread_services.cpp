// Thread priorities, the process priority class, suspension and the
// thread-local storage slots in each thread's information block.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t current_thread = 0xFFFFFFFE;
constexpr uint32_t current_process = 0xFFFFFFFF;
// The information block's 4,096 bytes hold slots 0-1005 after its header.
constexpr uint32_t tls_slots = (thread_t::info_block_size - thread_t::tls_offset) / 4;

} // namespace

// Resolves the pseudo handle to the calling thread and a real one through the table. The result is
// empty for an unknown handle, for an object that is not a thread, or when no thread is calling.
live_handle_t<thread_t> windows_process_t::thread_of(uint32_t thread_handle) const
{
    if (thread_handle == current_thread)
        return calling_thread;
    handle_base_t* object = handles->lookup(thread_handle);
    if (!object || object->type != thread_t::handle_type)
        return {};
    return {thread_handle, static_cast<thread_t*>(object)};
}

uint32_t windows_process_t::GetThreadPriority(uint32_t hThread)
{
    const live_handle_t<thread_t> thread = thread_of(hThread);
    // The failure value lies outside the -3 to 3 that SetThreadPriority stores, so it cannot be
    // taken for a priority set there.
    return thread ? uint32_t(thread->relative_priority) : 0x7FFFFFFF;
}

uint32_t windows_process_t::SetThreadPriority(uint32_t hThread, uint32_t nPriority)
{
    const live_handle_t<thread_t> thread = thread_of(hThread);
    if (!thread)
        return 0;
    // The priority arrives unsigned, so it is made signed before clamping: FFFFFFFFh is -1 and
    // stays so, while 15 becomes 3 and -15 becomes -3.
    thread->relative_priority = std::clamp(int32_t(nPriority), -3, 3);
    owner->update_thread_priority(thread, false);
    return 1;
}

uint32_t windows_process_t::SetPriorityClass(uint32_t hProcess, uint32_t dwPriorityClass)
{
    live_handle_t<process_t> process;
    if (hProcess == current_process) {
        process = owner->running_process;
    } else if (handle_base_t* object = handles->lookup(hProcess); object && object->type == process_t::handle_type) {
        process = {hProcess, static_cast<process_t*>(object)};
    }
    if (!process)
        return set_last_error(error_invalid_parameter, 0);
    // Searched in this order and the first flag found wins: C0h holds both 40h and 80h and gives
    // idle. With none of these flags the class is normal.
    static constexpr std::pair<uint32_t, uint8_t> classes[] = {
        {0x40, process_t::idle},  {0x4000, process_t::below_normal}, {0x8000, process_t::above_normal},
        {0x80, process_t::high}, {0x100, process_t::realtime}};
    uint8_t index = process_t::normal;
    for (const auto& [flag, value] : classes) {
        if (dwPriorityClass & flag) {
            index = value;
            break;
        }
    }
    process->priority_class = index;
    // An ended process keeps the new class, but its threads are not scheduled again.
    if (!process->ended)
        owner->update_process_priorities(process);
    return 1;
}

// The mask is ignored, as there is one processor; the result only tells whether the thread exists.
uint32_t windows_process_t::SetThreadAffinityMask(uint32_t hThread, uint32_t)
{
    return thread_of(hThread) ? 1 : 0;
}

uint32_t windows_process_t::SuspendThread(uint32_t hThread)
{
    handle_base_t* object = handles->lookup(hThread);
    if (!object || object->type != thread_t::handle_type)
        return set_last_error(error_invalid_handle, 0xFFFFFFFF);
    // Windows' MAXIMUM_SUSPEND_COUNT: a thread suspended that often refuses
    // more, so the count a program raises never wraps to a running thread.
    constexpr uint32_t most_suspends = 127;
    auto& thread = static_cast<thread_t&>(*object);
    if (thread.suspend_count >= most_suspends)
        return set_last_error(error_signal_refused, 0xFFFFFFFF);
    // Returns the count from before the call: a running thread gives 0. At 126 the call still
    // succeeds and leaves 127; the next is refused.
    return thread.suspend_count++;
}

uint32_t windows_process_t::ResumeThread(uint32_t hThread)
{
    handle_base_t* object = handles->lookup(hThread);
    if (!object || object->type != thread_t::handle_type)
        return set_last_error(error_invalid_handle, 0xFFFFFFFF);
    auto& thread = static_cast<thread_t&>(*object);
    // A result of 1 means this call took away the last suspension. A thread that was not suspended
    // stays at 0, so the count never goes below it.
    const uint32_t previous = thread.suspend_count;
    if (previous != 0)
        --thread.suspend_count;
    return previous;
}

// Indices are never given back; once the block is full there are no more.
uint32_t windows_process_t::TlsAlloc()
{
    if (next_tls_index >= tls_slots)
        return set_last_error(error_not_enough_memory, 0xFFFFFFFF);
    const uint32_t index = next_tls_index++;
    const uint32_t zero = 0;
    // Clears the slot in the calling thread's block only. Slots are four bytes each, so index 3
    // lies 12 bytes past the start of the slots.
    write_guest(calling_thread->info_address() + thread_t::tls_offset + 4 * index, &zero, 4);
    return index;
}

// Does nothing but report success: the index stays valid for TlsGetValue and TlsSetValue.
uint32_t windows_process_t::TlsFree(uint32_t) { return 1; }

uint32_t windows_process_t::TlsGetValue(uint32_t dwTlsIndex)
{
    // Only indices that TlsAlloc has handed out are accepted, which also keeps the address inside
    // the block.
    if (dwTlsIndex >= next_tls_index || dwTlsIndex >= tls_slots)
        return set_last_error(error_invalid_parameter, 0);
    uint32_t value;
    read_guest(calling_thread->info_address() + thread_t::tls_offset + 4 * dwTlsIndex, &value, 4);
    // Success clears the last error, since a stored 0 would otherwise look the same as the 0
    // returned on failure.
    return set_last_error(0, value);
}

// Writes to the calling thread's own slot, so each thread keeps its own value under the same
// index. Unlike TlsGetValue, success leaves the last error as it was.
uint32_t windows_process_t::TlsSetValue(uint32_t dwTlsIndex, uint32_t lpTlsValue)
{
    if (dwTlsIndex >= next_tls_index || dwTlsIndex >= tls_slots)
        return set_last_error(error_invalid_parameter, 0);
    write_guest(calling_thread->info_address() + thread_t::tls_offset + 4 * dwTlsIndex, &lpTlsValue, 4);
    return 1;
}

} // namespace windows
