/*
 * Gives out one selector for each linear address and keeps them in a list, which the destructor
 * walks backwards to release them.
 */
#include "windows/thunks/temp_selectors.h"

namespace windows {

temp_selectors_t::~temp_selectors_t()
{
    if (stopping)
        return;
    for (auto selector = selectors.rbegin(); selector != selectors.rend(); ++selector)
        if (*selector != 0)
            ldt.release(*selector, 1);
}

uint16_t temp_selectors_t::add(uint32_t linear)
{
    const uint16_t selector = ldt.allocate(linear, 0x10000, false);
    // A failed allocation is recorded too, as 0, and the destructor passes over it.
    selectors.push_back(selector);
    return selector;
}

} // namespace windows
