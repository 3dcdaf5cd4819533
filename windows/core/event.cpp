/*
 * Implements waiting on an event and its creation: a successful `acquire` uses up an auto-reset
 * event's signal and leaves a manual-reset one's.
 */
#include "windows/core/event.h"

#include "windows/core/handle_table.h"

#include <memory>

namespace windows {

zul::string_t<char> event_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Event]", handle_value);
}

bool event_t::acquire(const live_handle_t<thread_t>&)
{
    if (!signalled)
        return false;
    if (!manual_reset)
        signalled = 0;
    return true;
}

live_handle_t<event_t> make_event_handle(handle_table_t& table, uint32_t initially_signalled, uint32_t manual_reset)
{
    auto made = std::make_unique<event_t>(table, initially_signalled ? 1 : 0, manual_reset ? 1 : 0);
    // Taken before the table becomes the owner; it is used only if the table gave a handle.
    event_t* const event = made.get();
    const uint32_t handle = table.allocate(std::move(made));
    return handle ? live_handle_t<event_t>(handle, event) : live_handle_t<event_t>();
}

} // namespace windows
