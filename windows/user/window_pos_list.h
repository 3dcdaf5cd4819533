#pragma once

#include "windows/core/handle_base.h"

#include <array>
#include <cstdint>
#include <vector>

namespace windows {

// A list of DeferWindowPos moves (handle type 17): WINDOWPOS records,
// carried out in order by EndDeferWindowPos.
class windowposlist_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 17;
    // hwnd, insert-after, x, y, cx, cy, flags.
    using entry_t = std::array<uint32_t, 7>;
    // The most moves one list collects: far more than any dialog has
    // controls, and the lists the handle table can hold then keep at most
    // 112 MiB.
    static constexpr size_t most_entries = 1024;

    explicit windowposlist_t(handle_table_t& owner) : handle_base_t(owner, handle_type, 0) {}

    zul::string_t<char> describe(uint32_t handle_value) const override
    {
        return zul::string_t<char>().format("%Xh[WindowPosList]", handle_value);
    }

    std::vector<entry_t> entries;
};

} // namespace windows
