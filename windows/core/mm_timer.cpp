/*
 * Destroying the record also removes the machine timer it still holds.
 */
#include "windows/core/mm_timer.h"

#include "board/system.h"

namespace windows {

mm_timer_t::~mm_timer_t()
{
    if (id != no_timer)
        machine->timers.remove_timer(id);
}

} // namespace windows
