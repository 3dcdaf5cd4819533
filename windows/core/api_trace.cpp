// The API trace's tests past the channel level, and the way out of a due
// line.

#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"

namespace windows {

bool windows_process_t::trace_due(const zul::logger_t& channel) const
{
    // A quiet row's lines need level 3, or level 2 while the CPU steps.
    if (quiet_call && machine->cpu->step_counter == 0 && channel.level < 3)
        return false;
    // Nothing of the environment's own threads. Held while compared, so the
    // objects stay whatever the comparison does.
    const live_handle_t<thread_t> running = calling_thread;
    if (!running)
        return true;
    const live_handle_t<thread_t> internal[] = {timer_thread, handles->desktop_thread, handles->idle_thread};
    for (const live_handle_t<thread_t>& thread : internal)
        if (thread.object() == running.object())
            return false;
    return true;
}

void windows_process_t::write_trace(const char* format, std::initializer_list<trace_value_t> values) const
{
    if (owner->trace_sink)
        owner->trace_sink(format_trace(format, std::span(values.begin(), values.size())));
}

} // namespace windows
