#include "game/system_config.h"
#include "board/system.h"
#include "host_port/os_interface.h"
#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t sc_close = 0xF060;

} // namespace

// A game that crops its own window takes the host window's close as its
// own. The host thread only leaves the request; the next retrace serves it
// on the emulation thread, where the windows may be walked.
bool windows_t::host_close_request()
{
    if (!system->config || !system->config->win32crop)
        return false;
    close_requested.store(1);
    return true;
}

// The owner at the top of the active window's chain gets SC_CLOSE, or a
// beep while a dialog keeps it disabled; without such a window the host
// asks the user itself.
void windows_t::serve_close_request()
{
    if (!close_requested.exchange(0))
        return;
    live_handle_t<wnd_t> window = thread_active_window();
    if (window)
        window = window->top_level_window();
    for (uint32_t step = 0; window && step < most_tree_steps; ++step) {
        if ((window->style() & ws_child) || !window->parent_or_owner)
            break;
        window = lookup_as<wnd_t>(*handle_table, window->parent_or_owner);
    }
    if (!window || !current_thread || !current_thread->process || !current_thread->process->process) {
        system->host->ask_close();
        return;
    }
    windows_process_t& process = *current_thread->process->process;
    if (window->style() & ws_disabled)
        process.MessageBeep(0);
    else
        process.PostMessageAW<false>(window.handle(), wm_syscommand, sc_close, 0);
}

} // namespace windows
