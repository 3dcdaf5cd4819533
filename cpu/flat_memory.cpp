/*
 * Creates and destroys CPU objects and maps host addresses back to the flat CPU that owns them. A
 * flat CPU is built at the start of one large reservation with its 4 GiB guest space behind it; if
 * no reservation can be had, an ordinary aligned allocation serves a paged CPU. Flat CPUs are
 * entered in a mutex-guarded registry on creation and leave it before their memory goes.
 */
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "cpu/host_fault.h"
#include "cpu/host_memory.h"
#include "cpu/i386.h"
#include "lib/exception.h"
#include "lib/host_memory_guard.h"

namespace i386 {

namespace {

constexpr std::align_val_t object_alignment{16384};

// (host address of guest linear 0, CPU), one per live flat CPU.
std::vector<std::pair<const uint8_t*, i386_t*>>& registry()
{
    // Built on first use, so it does not depend on static initialization order. Callers hold
    // flat_cpu_registry_mutex.
    static std::vector<std::pair<const uint8_t*, i386_t*>> entries;
    return entries;
}

} // namespace

// Recursive, so a thread that already holds it can still call the functions below.
std::recursive_mutex flat_cpu_registry_mutex;

void register_flat_cpu(i386_t* cpu)
{
    std::lock_guard lock(flat_cpu_registry_mutex);
    registry().emplace_back(cpu->guest_space(), cpu);
}

void unregister_flat_cpu(i386_t* cpu)
{
    std::lock_guard lock(flat_cpu_registry_mutex);
    auto& entries = registry();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        if (entry->second == cpu) {
            entries.erase(entry);
            return;
        }
}

i386_t* find_flat_cpu(uintptr_t host_address, uint32_t* linear, uint64_t past_top)
{
    std::lock_guard lock(flat_cpu_registry_mutex);
    for (const auto& [start, cpu] : registry()) {
        const uint64_t offset = host_address - reinterpret_cast<uintptr_t>(start);
        // The first test rejects addresses below the start, for which the unsigned offset has
        // wrapped. Past the top the linear address wraps: offset 0x100000010 is reported as 0x10.
        if (host_address >= reinterpret_cast<uintptr_t>(start) && offset < (1ull << 32) + past_top) {
            *linear = uint32_t(offset);
            return cpu;
        }
    }
    return nullptr;
}

i386_t* i386_t::create(i386_interface_t* iface, uint32_t ram_size, bool flat)
{
    if (flat) {
        // The object's own part, then 4 GiB of guest space, then the paged
        // tables' length: an access running past 4 GiB meets reserved pages,
        // the first of which the fault handler claims (flat_guest_tail).
        static_assert(sizeof(i386_t::tlb) + sizeof(i386_t::phys_map) >= flat_guest_tail);
        if (i386_memory_interface_t* reservation = iface->create_memory_interface((1ull << 32) + sizeof(i386_t))) {
            // Only the object's own part is committed here; it must be usable before the
            // constructor runs in it.
            uint8_t* memory = reservation->commit(0, object_part_size(), false);
            if (!memory) {
                delete reservation;
                throw zul::string_exception_t("Failed to map memory for the i386 object");
            }
            i386_t* cpu;
            try {
                cpu = new (memory) i386_t(iface, ram_size, reservation);
            } catch (...) {
                // The constructor did not finish, so there is no object to destroy, only its
                // memory to release.
                delete reservation;
                throw;
            }
            if (auto* host = dynamic_cast<i386_memory_interface_linuxmac_t*>(reservation)) {
                // Skips the states of the object's own pages, so index 0 describes the page at
                // guest linear 0.
                cpu->committed_pages = host->page_states() + (object_part_size() >> host->page_shift());
                cpu->committed_shift = uint8_t(host->page_shift());
            }
            register_flat_cpu(cpu);
            try {
                zul::host_memory_guard_t::add_guest_span(cpu->guest_space(), uint64_t(1) << 32);
            } catch (...) {
                destroy(cpu);
                throw;
            }
            return cpu;
        }
        std::fputs("Error allocating RAM for flat mode; falling back to paged mode\n", stderr);
    }
    // The alignment given here must be repeated in each matching delete, here and in destroy.
    void* memory = ::operator new(sizeof(i386_t), object_alignment);
    try {
        return new (memory) i386_t(iface, ram_size, nullptr);
    } catch (...) {
        ::operator delete(memory, object_alignment);
        throw;
    }
}

void i386_t::destroy(i386_t* cpu)
{
    if (!cpu)
        return;
    // mem_iface also tells how the object was allocated. It is copied out first because the member
    // is gone once the destructor has run.
    if (i386_memory_interface_t* reservation = cpu->mem_iface) {
        unregister_flat_cpu(cpu);
        zul::host_memory_guard_t::remove_guest_span(cpu->guest_space());
        // The reservation also holds the object, so it goes last.
        cpu->~i386_t();
        delete reservation;
    } else {
        cpu->~i386_t();
        ::operator delete(cpu, object_alignment);
    }
}

} // namespace i386
