// WinExec: CreateProcessA with its structures on the guest stack, then a
// wait until the new program is ready for input.

#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t poll_ms = 10;
constexpr uint64_t wait_limit_ms = 10000;

} // namespace

uint32_t windows_process_t::WinExec(uint32_t lpCmdLine, uint32_t)
{
    // The first byte is the low byte of the little-endian cb field, so the zero-filled
    // STARTUPINFOA gives its own size, 68.
    uint8_t startup[68] = {68};
    uint32_t information[4] = {};
    uint32_t created = 0;
    {
        guest_stack_buffer_t startup_block(*cpu, sizeof startup, startup, sizeof startup, false);
        guest_stack_buffer_t information_block(*cpu, sizeof information, information, sizeof information, true);
        created = CreateProcessAW<false>(0, lpCmdLine, 0, 0, 0, 0, 0, 0, startup_block.address(),
                                         information_block.address());
    }
    // WinExec reports success with a value above 31, hence the 32 at the end.
    if (!created)
        return 0;
    wait_for_first_message(information[0]);
    handles->close(information[0]);
    handles->close(information[1]);
    return 32;
}

// Sleeps in steps of poll_ms until the started program has reached its message loop. It also ends
// when the handle no longer names a process, after ten seconds, without a calling thread, or when
// this process is stopping.
void windows_process_t::wait_for_first_message(uint32_t process_handle)
{
    const uint64_t give_up = owner->elapsed_ms() + wait_limit_ms;
    for (;;) {
        // Looked up afresh on each round, because the handle may be closed while this thread
        // sleeps; the raw pointer must not outlive the wait.
        const handle_base_t* const object = handles->lookup(process_handle);
        if (!object || object->type != process_t::handle_type)
            return;
        const windows_process_t* const started = static_cast<const process_t&>(*object).process.get();
        if (!started || started->message_loop_seen || owner->elapsed_ms() >= give_up || !calling_thread)
            return;
        calling_thread->set_wait(uint32_t(owner->elapsed_ms() + poll_ms));
        wait_core("Sleep", true);
        if (stopping)
            return;
    }
}

} // namespace windows
