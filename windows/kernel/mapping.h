#pragma once

#include "windows/core/syncobj.h"

namespace windows {

class windows_process_t;

// A file mapping over the paging file: one range of its process's address
// space, reserved when the object is made. The range stays reserved for the
// process's life, since views outlive the object's handles. Never signalled.
class mapping_t : public syncobj_t {
public:
    static constexpr uint8_t handle_type = 7;

    mapping_t(handle_table_t& table, const windows_process_t* owning_process, uint32_t begin, uint32_t end)
        : syncobj_t(table, handle_type, kernel), process(owning_process), view_begin(begin), view_end(end)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;
    bool is_signaled() const override { return false; }
    bool acquire(const live_handle_t<thread_t>&) override { return false; }

    const windows_process_t* const process;
    const uint32_t view_begin;
    // view_begin plus the size the guest asked for.
    const uint32_t view_end;
};

} // namespace windows
