#pragma once

// The two roads of a 16-bit structure to a 32-bit body: widened into a
// block on the emulated stack (and narrowed back), or narrowed from a
// zeroed block the body fills.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

namespace windows {

template <class Narrow, class Wide>
uint32_t windows_process_t::widened_through_block(uint32_t address, Wide (*widen)(const Narrow&),
                                                  Narrow (*narrow)(const Wide&),
                                                  const std::function<uint32_t(uint32_t)>& call)
{
    Narrow caller;
    read_guest(address, caller.data(), uint32_t(caller.size()));
    Wide wide = widen(caller);
    uint32_t result;
    {
        guest_stack_buffer_t block(*cpu, uint32_t(wide.size()), wide.data(), uint32_t(wide.size()), narrow != nullptr);
        result = call(block.address());
    }
    if (narrow) {
        caller = narrow(wide);
        write_guest(address, caller.data(), uint32_t(caller.size()));
    }
    return result;
}

template <class Narrow, class Wide>
uint32_t windows_process_t::narrowed_from_block(uint32_t address, Narrow (*narrow)(const Wide&),
                                                const std::function<uint32_t(uint32_t)>& call)
{
    Wide wide{};
    uint32_t result;
    {
        guest_stack_buffer_t block(*cpu, uint32_t(wide.size()), wide.data(), uint32_t(wide.size()), true);
        result = call(block.address());
    }
    const Narrow caller = narrow(wide);
    write_guest(address, caller.data(), uint32_t(caller.size()));
    return result;
}

} // namespace windows
