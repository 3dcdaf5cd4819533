// SetWindowsHookEx, UnhookWindowsHookEx and CallNextHookEx. Only the front
// hook of a thread's chain is ever called, so there is nothing to chain to.

#include "windows/core/errors.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/user/hook.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr int32_t lowest_hook_type = -1;
constexpr int32_t highest_hook_type = 14;

} // namespace

// Thread ids repeat across processes, so only this process's threads are
// walked: a hook given to another process's thread would call an address
// of the wrong address space.
template <bool wide>
uint32_t windows_process_t::SetWindowsHookExAW(uint32_t idHook, uint32_t lpfn, uint32_t, uint32_t dwThreadId)
{
    const int32_t type = int32_t(idHook);
    if (type < lowest_hook_type || type > highest_hook_type)
        return set_last_error(error_invalid_parameter, 0);
    const live_handle_t<hook_t> hook = make_hook(*handles, lpfn, type, dwThreadId);
    if (!hook)
        return 0;
    for (const live_handle_t<thread_t>& thread : threads)
        if (dwThreadId == 0 || thread->thread_id == dwThreadId)
            thread->hook_chain(type)->push_front(hook.handle());
    return hook.handle();
}

// The handle is closed here, so a program that hooks once per dialog does
// not fill the table; a second unhook finds no hook.
uint32_t windows_process_t::UnhookWindowsHookEx(uint32_t hhk)
{
    const live_handle_t<hook_t> hook = lookup_as<hook_t>(*handles, hhk);
    if (!hook || hook->ref_count <= 0)
        return set_last_error(error_invalid_parameter, 0);
    // Another process's hook is not this process's to close.
    if (!handles->close(hhk, hook_t::handle_type))
        return set_last_error(error_invalid_parameter, 0);
    for (const live_handle_t<thread_t>& thread : threads)
        thread->remove_hook(hook->type, hook.handle());
    return 1;
}

uint32_t windows_process_t::CallNextHookEx(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 0;
}

template uint32_t windows_process_t::SetWindowsHookExAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::SetWindowsHookExAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
