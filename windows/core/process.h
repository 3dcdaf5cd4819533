#pragma once

#include "windows/core/syncobj.h"

#include <memory>

namespace windows {

class windows_process_t;

// The handle object of an emulated process. It owns the process until the
// process ends; an ended process object stays in the table, signalled, as
// long as handles or holders refer to it.
class process_t : public syncobj_t {
public:
    static constexpr uint8_t handle_type = 2;

    // Priority classes, in the order of the scheduler's priority table.
    enum priority_class_t : uint8_t { idle, below_normal, normal, above_normal, high, realtime };

    // The creation flags keep exactly one priority-class bit: the first of
    // 40h, 4000h, 8000h, 80h and 100h that is set, else 20h (normal).
    process_t(handle_table_t& owner, uint16_t process_id, uint32_t flags, const live_handle_t<process_t>& parent,
              std::unique_ptr<windows_process_t> emulated);
    ~process_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    bool is_signaled() const override { return !process; }
    bool acquire(const live_handle_t<thread_t>&) override { return is_signaled(); }

    // Marks the process ended and destroys its emulated process, with the
    // CPU it ran on unless that is the machine's.
    void end();

    const uint16_t id;
    uint32_t creation_flags;
    uint8_t priority_class;
    uint8_t ended = 0;
    live_handle_t<process_t> creator;
    std::unique_ptr<windows_process_t> process;
};

} // namespace windows
