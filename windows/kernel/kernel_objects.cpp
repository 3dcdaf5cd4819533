// Closing and duplicating handles, events, mutexes and the critical
// sections over them, the waits and the interlocked counters.

#include "windows/core/errors.h"
#include "windows/core/event.h"
#include "windows/core/file.h"
#include "windows/core/handle_table.h"
#include "windows/core/mutex.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <cstring>

namespace windows {

namespace {

// These two are pseudo handles, fixed values that stand for the caller's own thread and process
// and have no entry in the handle table.
constexpr uint32_t current_thread = 0xFFFFFFFE;
constexpr uint32_t current_process = 0xFFFFFFFF;
// The same bits as current_process, but used as a timeout and never as a handle.
constexpr uint32_t infinite = 0xFFFFFFFF;
constexpr uint32_t most_waited = 64;
// Offset of the LockSemaphore field in the 24-byte structure; the handle of the mutex behind the
// section is kept there.
constexpr uint32_t lock_semaphore = 16;
constexpr uint32_t critical_section_size = 24;

} // namespace

uint32_t windows_process_t::CloseHandle(uint32_t hObject)
{
    handle_base_t* object = handles->lookup(hObject);
    if (!object)
        return set_last_error(error_invalid_handle, 0);
    // Only handles of the kernel category may be closed here; one of another category stops the
    // machine instead of returning an error.
    if (!(object->category & handle_base_t::kernel))
        machine->fatal_error("CloseHandle on unknown handle type %d", int(object->type));
    // With one reference left, this close is the thread's last, so it leaves the ready list first,
    // while the object can still be read.
    if (object->type == thread_t::handle_type && object->ref_count == 1)
        owner->remove_ready_thread(object->handle);
    return handles->close_category(hObject, handle_base_t::kernel);
}

uint32_t windows_process_t::DuplicateHandle(uint32_t, uint32_t hSourceHandle, uint32_t, uint32_t lpTargetHandle,
                                            uint32_t, uint32_t, uint32_t)
{
    uint32_t source = hSourceHandle;
    // The pseudo handles are replaced by the real ones before duplicating, so the copy goes on
    // meaning this thread or process when another thread uses it.
    if (source == current_thread)
        source = calling_thread.handle();
    else if (source == current_process)
        source = owner->running_process.handle();
    const uint32_t copy = handles->duplicate(source);
    if (copy == 0)
        return 0;
    write_guest(lpTargetHandle, &copy, 4);
    return 1;
}

// A named create leaves the last error defined (183 or 0), an unnamed one
// never touches it; a full table gives 0 with 8, a name longer than
// handle_table_t::longest_name 0 with 206.
template <bool W>
uint32_t windows_process_t::CreateEventAW(uint32_t, uint32_t bManualReset, uint32_t bInitialState, uint32_t lpName)
{
    // A Windows BOOL is true for any nonzero value, so both flags are reduced to 0 or 1.
    const uint8_t manual = bManualReset ? 1 : 0;
    const uint8_t signalled = bInitialState ? 1 : 0;
    if (lpName == 0) {
        const live_handle_t<event_t> made = handles->create<event_t>(signalled, manual);
        return made ? made.handle() : set_last_error(error_not_enough_memory, 0);
    }
    zul::string_t<char16_t> name;
    if (!get_ustring_within<W>(lpName, handle_table_t::longest_name, name))
        return set_last_error(error_filename_exced_range, 0);
    const auto named = handles->create_named<event_t>(name, signalled, manual);
    if (named.handle == 0)
        return set_last_error(error_not_enough_memory, 0);
    // set_last_error hands back its second argument, so one call records 183 or 0 and returns the
    // handle. An event that already existed is still a success.
    return set_last_error(named.existed ? error_already_exists : 0, named.handle);
}

template <bool W>
uint32_t windows_process_t::CreateMutexAW(uint32_t, uint32_t bInitialOwner, uint32_t lpName)
{
    // A mutex names its owner by thread handle, and 0 means it starts free. The name and error
    // handling follow CreateEventAW.
    const uint32_t initial_owner = bInitialOwner ? calling_thread.handle() : 0;
    if (lpName == 0) {
        const live_handle_t<mutex_t> made = handles->create<mutex_t>(initial_owner);
        return made ? made.handle() : set_last_error(error_not_enough_memory, 0);
    }
    zul::string_t<char16_t> name;
    if (!get_ustring_within<W>(lpName, handle_table_t::longest_name, name))
        return set_last_error(error_filename_exced_range, 0);
    const auto named = handles->create_named<mutex_t>(name, initial_owner);
    if (named.handle == 0)
        return set_last_error(error_not_enough_memory, 0);
    return set_last_error(named.existed ? error_already_exists : 0, named.handle);
}

// An unknown name gives 0. A known one gives a duplicate of the handle stored under it, so the
// opener has a reference of its own to close.
uint32_t windows_process_t::open_named_event(const zul::string_t<char16_t>& name)
{
    const auto found = handles->names.find(name);
    return found == handles->names.end() ? 0 : handles->duplicate(found->second);
}

// A store client's lock name means a version of the game that cannot run
// without that client. A name too long to be any object's is refused as
// its create would be.
template <bool W>
uint32_t windows_process_t::OpenEventAW(uint32_t, uint32_t, uint32_t lpName)
{
    zul::string_t<char16_t> name;
    if (!get_ustring_within<W>(lpName, handle_table_t::longest_name, name))
        return set_last_error(error_filename_exced_range, 0);
    if (name.find(u"SteamStart_SharedMemLock") >= 0) {
        show_message_box("Steam Not Supported",
                         "This game is attempting to talk to the Steam client. Unfortunately, VELMOX doesn't "
                         "currently have Steam support, so you won't be able to run this version of the game.\n\n"
                         "Tip: Versions of the game from other online stores do not need it.");
        return ExitProcess(0);
    }
    return open_named_event(name);
}

uint32_t windows_process_t::SetEvent(uint32_t hEvent)
{
    handle_base_t* object = handles->lookup(hEvent);
    if (!object || object->type != event_t::handle_type)
        return 0;
    auto& event = static_cast<event_t&>(*object);
    // Set before the wake, so that a woken waiter already finds the event signalled.
    event.signalled = 1;
    wake_first_waiter(event);
    return 1;
}

uint32_t windows_process_t::ResetEvent(uint32_t hEvent)
{
    handle_base_t* object = handles->lookup(hEvent);
    if (!object || object->type != event_t::handle_type)
        return 0;
    // No waiter needs a look here, since clearing an event cannot satisfy a wait.
    static_cast<event_t*>(object)->signalled = 0;
    return 1;
}

uint32_t windows_process_t::ReleaseMutex(uint32_t hMutex)
{
    handle_base_t* object = handles->lookup(hMutex);
    if (!object || object->type != mutex_t::handle_type)
        return 0;
    auto& mutex = static_cast<mutex_t&>(*object);
    // The caller is identified by its thread handle, the same form CreateMutexAW stores for an
    // initial owner. The release comes before the wake, so the waiter finds the new state.
    mutex.release(calling_thread.handle());
    wake_first_waiter(mutex);
    return 1;
}

uint32_t windows_process_t::InitializeCriticalSection(uint32_t lpCriticalSection)
{
    uint8_t section[critical_section_size] = {};
    // The structure is checked before the mutex exists, so a bad pointer
    // leaves nothing behind.
    write_guest(lpCriticalSection, section, sizeof section);
    // Created without an owner. If this fails, the guest keeps the zeroed structure, whose lock
    // reads as 0, and DeleteCriticalSection then has nothing to close.
    const live_handle_t<mutex_t> made = handles->create<mutex_t>(0u);
    if (!made)
        return set_last_error(error_not_enough_memory, 0);
    const uint32_t handle = made.handle();
    std::memcpy(section + lock_semaphore, &handle, 4);
    write_guest(lpCriticalSection, section, sizeof section);
    return 0;
}

// The whole structure is read, so that a bad pointer faults before anything.
uint32_t windows_process_t::critical_section_lock(uint32_t lpCriticalSection)
{
    uint8_t section[critical_section_size];
    read_guest(lpCriticalSection, section, sizeof section);
    uint32_t mutex;
    std::memcpy(&mutex, section + lock_semaphore, 4);
    return mutex;
}

uint32_t windows_process_t::EnterCriticalSection(uint32_t lpCriticalSection)
{
    // Saturation matters here: at 5000 ms a wrapping sum would give 4999, a deadline already past,
    // while the saturated one stays at FFFFFFFFh.
    const uint32_t deadline = saturating_add32(uint32_t(owner->elapsed_ms()), infinite);
    calling_thread->begin_wait(critical_section_lock(lpCriticalSection), deadline, 0);
    return wait_core("EnterCriticalSection", false);
}

uint32_t windows_process_t::LeaveCriticalSection(uint32_t lpCriticalSection)
{
    // Going through ReleaseMutex also wakes the next waiter. The Windows call returns nothing, so
    // the result is dropped.
    ReleaseMutex(critical_section_lock(lpCriticalSection));
    return 0;
}

uint32_t windows_process_t::DeleteCriticalSection(uint32_t lpCriticalSection)
{
    const uint32_t mutex = critical_section_lock(lpCriticalSection);
    const uint32_t none = 0;
    // The lock is cleared before the mutex is closed, so a bad pointer faults with the mutex still
    // open, and a second delete reads 0 and closes nothing.
    write_guest(lpCriticalSection + lock_semaphore, &none, 4);
    if (mutex != 0)
        handles->close(mutex, mutex_t::handle_type);
    return 0;
}

uint32_t windows_process_t::WaitForSingleObject(uint32_t hHandle, uint32_t dwMilliseconds)
{
    // The timeout becomes an absolute deadline: 250 ms asked for at 1000 gives 1250. An infinite
    // timeout saturates at FFFFFFFFh, as in EnterCriticalSection.
    calling_thread->begin_wait(hHandle, saturating_add32(uint32_t(owner->elapsed_ms()), dwMilliseconds), 0);
    return wait_core("WaitForSingleObject", dwMilliseconds != 0);
}

uint32_t windows_process_t::WaitForMultipleObjects(uint32_t nCount, uint32_t lpHandles, uint32_t bWaitAll,
                                                   uint32_t dwMilliseconds)
{
    // Only waiting for any one of the objects is supported; asking for all of them stops the
    // machine.
    if (bWaitAll)
        machine->fatal_error("Unimplemented WaitForMultipleObjects with all objects");
    // 64 handles are accepted and 65 are refused, before the guest's array is handed on.
    if (nCount > most_waited)
        return set_last_error(error_invalid_parameter, 0xFFFFFFFF);
    const uint32_t deadline = saturating_add32(uint32_t(owner->elapsed_ms()), dwMilliseconds);
    // The handles are passed as a guest address together with the CPU, not as a host array. A
    // false result means that no wait was begun, so wait_core must not run.
    if (!calling_thread->begin_wait_multiple(*cpu, lpHandles, nCount, deadline, 0))
        return set_last_error(error_invalid_parameter, 0xFFFFFFFF);
    return wait_core("WaitForMultipleObjects", dwMilliseconds != 0);
}

// Sleep(0) has reached its deadline at the first check and never yields.
uint32_t windows_process_t::Sleep(uint32_t dwMilliseconds)
{
    // Only a deadline is set, with no handle, so no object can end this wait.
    calling_thread->set_wait(saturating_add32(uint32_t(owner->elapsed_ms()), dwMilliseconds));
    return wait_core("Sleep", false);
}

uint32_t windows_process_t::GetStdHandle(uint32_t nStdHandle)
{
    // The cases are -10, -11 and -12 as unsigned values, the numbers Windows gives to standard
    // input, output and error.
    switch (nStdHandle) {
    case 0xFFFFFFF6:
        return std_input.handle();
    case 0xFFFFFFF5:
        return std_output.handle();
    case 0xFFFFFFF4:
        return std_error.handle();
    default:
        return set_last_error(error_invalid_handle, 0xFFFFFFFF);
    }
}

// Nothing is resized; the requested count is reported back as granted.
uint32_t windows_process_t::SetHandleCount(uint32_t uNumber) { return uNumber; }

// One emulated thread runs at a time and these do not yield: no host atomic.
uint32_t windows_process_t::InterlockedIncrement(uint32_t lpAddend)
{
    // The new value is returned, not the old one. The arithmetic is unsigned, so FFFFFFFFh becomes
    // 0 without overflow.
    uint32_t value;
    read_guest(lpAddend, &value, 4);
    ++value;
    write_guest(lpAddend, &value, 4);
    return value;
}

uint32_t windows_process_t::InterlockedDecrement(uint32_t lpAddend)
{
    // Counting down from 0 gives FFFFFFFFh, which the guest reads as -1.
    uint32_t value;
    read_guest(lpAddend, &value, 4);
    --value;
    write_guest(lpAddend, &value, 4);
    return value;
}

// The bodies of these templates are only in this source file, so callers elsewhere link against
// the ANSI (false) and UTF-16 (true) forms made here.
template uint32_t windows_process_t::CreateEventAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::CreateEventAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::CreateMutexAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::CreateMutexAW<true>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::OpenEventAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::OpenEventAW<true>(uint32_t, uint32_t, uint32_t);

} // namespace windows
