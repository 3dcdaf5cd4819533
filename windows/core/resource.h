#pragma once

#include "windows/core/handle_base.h"

namespace windows {

class module_t;

// A resource that FindResource found: the module whose resource directory
// holds it, and the index value from which the module locates its data
// entry. The process caches one per resource.
class resource_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 1;

    resource_t(handle_table_t& owner, module_t* holder, uint32_t entry_offset)
        : handle_base_t(owner, handle_type, 0), module(holder), data_entry_offset(entry_offset)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    module_t* const module;
    const uint32_t data_entry_offset;
};

} // namespace windows
