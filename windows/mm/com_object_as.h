#pragma once

// The look-up that opens every multimedia COM method: the object of the
// interface's handle, when it has the class's handle type; the Release built
// on it, and the hand-over of a new object's first interface.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"

namespace windows {

template <class T>
live_handle_t<T> windows_process_t::com_object_as(uint32_t self)
{
    return lookup_as<T>(*handles, com_object_handle(self));
}

inline uint32_t windows_process_t::give_com_object(uint32_t out, const char* interface_name, uint32_t handle,
                                                   uint32_t extra)
{
    if (new_com_object(out, interface_name, handle, extra) != 0)
        return 0;
    handles->close(handle);
    return 0x8007000E; // E_OUTOFMEMORY
}

template <class T>
uint32_t windows_process_t::com_release_as(uint32_t self, const std::function<void()>& last_reference)
{
    const live_handle_t<T> object = com_object_as<T>(self);
    if (!object)
        return 0x80070057; // E_INVALIDARG
    com_release(self, last_reference);
    return 0;
}

} // namespace windows
