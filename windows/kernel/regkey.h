#pragma once

#include "lib/string.h"
#include "windows/core/handle_base.h"

namespace windows {

// An open registry key: only a path. The key need not exist; opening does
// not create it and closing changes nothing in the registry.
class regkey_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 9;

    // Trailing backslashes are dropped.
    regkey_t(handle_table_t& owner, zul::string_t<char16_t> key_path);

    zul::string_t<char> describe(uint32_t handle_value) const override;

    const zul::string_t<char16_t> path;
};

} // namespace windows
