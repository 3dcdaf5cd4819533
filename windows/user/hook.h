#pragma once

#include "windows/core/handle_base.h"
#include "windows/core/handle_table.h"

#include <cstdint>

namespace windows {

// An installed Windows hook (handle type 16): its procedure, its WH_ type
// and the thread it was installed for (0 for all). The threads' hook chains
// hold its handle.
class hook_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 16;

    hook_t(handle_table_t& owner, uint32_t procedure, int32_t hook_type, uint32_t for_thread)
        : handle_base_t(owner, handle_type, 0), proc(procedure), type(hook_type), thread_id(for_thread)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override
    {
        return zul::string_t<char>().format("%Xh[Hook:%d]", handle_value, type);
    }

    uint32_t proc;
    int32_t type;
    uint32_t thread_id;
};

// The hook registered in the table; empty when every slot is in use.
inline live_handle_t<hook_t> make_hook(handle_table_t& table, uint32_t procedure, int32_t hook_type,
                                       uint32_t for_thread)
{
    return table.create<hook_t>(procedure, hook_type, for_thread);
}

} // namespace windows
