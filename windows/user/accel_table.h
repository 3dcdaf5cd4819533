#pragma once

#include "windows/core/handle_base.h"

#include <cstdint>
#include <vector>

namespace windows {

// An accelerator table (handle type 15): the ACCEL records of its
// resource in order, the end flag 80h of the last one kept.
class acceltable_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 15;

    struct accel_t {
        uint8_t fvirt;
        uint16_t key;
        uint16_t cmd;
    };

    explicit acceltable_t(handle_table_t& owner) : handle_base_t(owner, handle_type, 0) {}

    zul::string_t<char> describe(uint32_t handle_value) const override
    {
        return zul::string_t<char>().format("%Xh[AccelTable]", handle_value);
    }

    std::vector<accel_t> entries;
};

} // namespace windows
