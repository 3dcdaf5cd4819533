#pragma once

// The DirectX object of one handle type behind a handle, held by its own
// handle value (interfaces after the first carry duplicates of it).

#include "windows/core/handle_table.h"

namespace windows {

template <class T>
live_handle_t<T> held_object(const handle_table_t& table, uint32_t handle)
{
    return lookup_as<T>(table, handle, held_as_t::own);
}

} // namespace windows
