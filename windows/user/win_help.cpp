// WinHelp: there is no help viewer, so every request but HELP_QUIT is
// answered with a message box that says so.

#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_string.h"

namespace windows {

template <bool wide>
uint32_t windows_process_t::WinHelpAW(uint32_t, uint32_t, uint32_t uCommand, uint32_t)
{
    constexpr uint32_t help_quit = 2;
    if (uCommand == help_quit)
        return 1;
    const guest_stack_string_t text(*this, u"Sorry, online help is not supported in VELMOX.", false);
    const guest_stack_string_t caption(*this, u"WinHelp Not Available", false);
    MessageBoxAW<false>(calling_thread ? calling_thread->active_window.handle() : 0, text.address(),
                        caption.address(), 0);
    return 1;
}

template uint32_t windows_process_t::WinHelpAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::WinHelpAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
