#pragma once

// The host jobs of the registry bodies: a store and the save that follows
// it, or a save alone, run through `async_run` so that the emulation thread
// does not wait for the file while the calling thread does.

#include "windows/kernel/registry.h"

#include <cstdint>
#include <functional>

class system_t;

namespace windows {

// `set_value_within_file` and then `save` on the machine's drives: 1, or 0
// when the value was refused.
std::function<uint32_t()> registry_store_job(registry_t& registry, system_t& machine, registry_t::text_t path,
                                             registry_t::text_t name, registry_t::value_t value);
// `save` alone; 0.
std::function<uint32_t()> registry_save_job(registry_t& registry, system_t& machine);

} // namespace windows
