#pragma once

// Host access faults of the flat configuration: the registry of flat CPUs
// that finds the guest space holding a faulting host address.

#include <cstdint>
#include <mutex>

namespace i386 {

class i386_t;

// Guards the registry; recursive, as the fault handler may search it on a
// thread that faulted while holding it.
extern std::recursive_mutex flat_cpu_registry_mutex;

void register_flat_cpu(i386_t* cpu);
// Removes the first entry of `cpu`.
void unregister_flat_cpu(i386_t* cpu);
// The first flat CPU whose 4 GiB guest space holds `host_address`, with the
// guest linear address; null when none does.
i386_t* find_flat_cpu(uintptr_t host_address, uint32_t* linear);

} // namespace i386
