#include "windows/kernel/registry_jobs.h"

#include "game/system_config.h"
#include "board/system.h"

namespace windows {

// The registry and the drives belong to the machine, which outlives every
// job it starts: a job's caller waits for it.
std::function<uint32_t()> registry_save_job(registry_t& registry, system_t& machine)
{
    return [&registry, drives = machine.config ? machine.config->filesystems : nullptr] {
        if (drives)
            registry.save(*drives);
        return uint32_t(0);
    };
}

std::function<uint32_t()> registry_store_job(registry_t& registry, system_t& machine, registry_t::text_t path,
                                             registry_t::text_t name, registry_t::value_t value)
{
    return [&registry, save = registry_save_job(registry, machine), path = std::move(path), name = std::move(name),
            value = std::move(value)] {
        if (!registry.set_value_within_file(path, name, value))
            return uint32_t(0);
        save();
        return uint32_t(1);
    };
}

} // namespace windows
