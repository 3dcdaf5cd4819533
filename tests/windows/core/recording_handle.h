#pragma once

// A handle object that records its close and its destruction in a shared
// log, and that may let go of a holder in either.

#include "windows/core/handle_base.h"
#include "windows/core/handle_table.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windows_test {

using windows::handle_base_t;
using windows::handle_table_t;
using windows::live_handle_t;

class recording_handle_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 60;

    recording_handle_t(handle_table_t& owner, std::vector<std::string>& record, std::string label,
                       uint8_t handle_category = 0)
        : handle_base_t(owner, handle_type, handle_category), log(record), name(std::move(label))
    {
    }
    ~recording_handle_t() override
    {
        log.push_back("delete " + name);
        if (on_destroy)
            on_destroy();
    }
    void close(uint32_t) override
    {
        log.push_back("close " + name);
        if (on_close)
            on_close();
    }

    std::vector<std::string>& log;
    const std::string name;
    std::function<void()> on_close;
    std::function<void()> on_destroy;
    // A holder of another object, for objects that hold each other.
    live_handle_t<handle_base_t> held;
};

// Allocates a recording object; its holder is returned through `object`.
inline uint32_t allocate_recorded(handle_table_t& table, std::vector<std::string>& log, const std::string& name,
                                  recording_handle_t** object = nullptr, const char16_t* label = nullptr)
{
    auto made = std::make_unique<recording_handle_t>(table, log, name);
    if (object)
        *object = made.get();
    return table.allocate(std::move(made), label);
}

} // namespace windows_test
