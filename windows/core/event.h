#pragma once

#include "windows/core/syncobj.h"

namespace windows {

// A Win32 event. An auto-reset event gives its signal to exactly one wait;
// a manual-reset one lets every wait through until it is reset.
class event_t : public syncobj_t {
public:
    static constexpr uint8_t handle_type = 6;

    event_t(handle_table_t& table, uint8_t initially_signalled, uint8_t manual)
        : syncobj_t(table, handle_type, kernel), signalled(initially_signalled), manual_reset(manual)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;
    bool is_signaled() const override { return signalled != 0; }
    bool acquire(const live_handle_t<thread_t>&) override;

    // Signals the event; the first waiter's handle value, 0 without one.
    uint32_t set()
    {
        signalled = 1;
        return first_waiter();
    }

    uint8_t signalled;
    uint8_t manual_reset;
};

// A new unnamed event in the table, with one holder of it; empty when the
// table is full. Non-zero flags are stored as 1.
live_handle_t<event_t> make_event_handle(handle_table_t& table, uint32_t initially_signalled, uint32_t manual_reset);

} // namespace windows
