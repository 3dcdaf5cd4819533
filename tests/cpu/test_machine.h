#pragma once

// Test support shared by the CPU tests: a machine standing in for the
// emulator's, a probe device, and fixtures for paged CPUs.

#include <sys/mman.h>

#include <cstdarg>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpu/i386.h"
#include "lib/exception.h"
#include "lib/logger.h"

namespace i386::testing {

// A machine whose every call is logged. fatal_error throws, as the real
// machine's does; the optional services call settable functions that
// default to the base behaviours.
class test_machine_t : public i386_interface_t {
public:
    std::vector<std::string> calls;
    std::deque<uint8_t> interrupts;
    std::vector<std::string> log_lines;
    std::function<void()> on_hlt = [this] { i386_interface_t::hlt(); };
    std::function<void(uint16_t)> on_custom_op = [this](uint16_t op) { i386_interface_t::custom_op(op); };
    std::function<uint16_t(uint16_t)> on_idle_trap = [this](uint16_t t) { return i386_interface_t::idle_trap(t); };
    std::function<uint64_t(bool, uint32_t, uint64_t)> on_divide_overflow = [this](bool s, uint32_t w, uint64_t q) {
        return i386_interface_t::divide_overflow(s, w, q);
    };

    test_machine_t()
    {
        channel.output = [this](const zul::string_t<char>& text) { log_lines.push_back(text); };
    }

    i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        calls.push_back("create_memory_interface " + std::to_string(size));
        return nullptr;
    }
    zul::logger_t* logger(const char* name) override
    {
        calls.push_back(std::string("logger ") + name);
        return &channel;
    }
    void fatal_error(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        zul::string_t<char> text;
        va_list args;
        va_start(args, format);
        text.append_vformat(format, args);
        va_end(args);
        calls.push_back("fatal_error " + text);
        throw zul::string_exception_t(std::string_view(text));
    }
    uint8_t interrupt_acknowledge() override
    {
        calls.push_back("interrupt_acknowledge");
        if (interrupts.empty())
            return 0;
        const uint8_t vector = interrupts.front();
        interrupts.pop_front();
        return vector;
    }
    void interrupt_return() override { calls.push_back("interrupt_return"); }
    void hlt() override
    {
        calls.push_back("hlt");
        on_hlt();
    }
    void custom_op(uint16_t operation) override
    {
        calls.push_back("custom_op " + std::to_string(operation));
        on_custom_op(operation);
    }
    uint16_t idle_trap(uint16_t token) override
    {
        calls.push_back("idle_trap " + std::to_string(token));
        return on_idle_trap(token);
    }
    uint64_t divide_overflow(bool is_signed, uint32_t width, uint64_t quotient) override
    {
        calls.push_back("divide_overflow");
        return on_divide_overflow(is_signed, width, quotient);
    }

private:
    zul::logger_t channel;
};

// A device that logs every access and behaves as 4 KiB of memory (indexed
// by the low 12 address bits), so block copies through it can be checked.
class probe_device_t {
public:
    struct access_t {
        std::string function;
        unsigned width;
        uint32_t address;
        uint32_t value;
        bool operator==(const access_t&) const = default;
    };

    std::vector<access_t> accesses;
    uint8_t memory[4096] = {};
    std::function<void()> thrower;  // called by every member when set

    i386_handler_t* bind(i386_t& cpu)
    {
        i386_handler_t* record = cpu.alloc_handler();
        record->owner = this;
        return record->set_read8<probe_device_t, &probe_device_t::read8>()
            ->set_read16<probe_device_t, &probe_device_t::read16>()
            ->set_read32<probe_device_t, &probe_device_t::read32>()
            ->set_write8<probe_device_t, &probe_device_t::write8>()
            ->set_write16<probe_device_t, &probe_device_t::write16>()
            ->set_write32<probe_device_t, &probe_device_t::write32>();
    }

    uint8_t read8(uint32_t address) { return uint8_t(read("read", 8, address)); }
    uint16_t read16(uint32_t address) { return uint16_t(read("read", 16, address)); }
    uint32_t read32(uint32_t address) { return read("read", 32, address); }
    void write8(uint32_t address, uint8_t value) { write(8, address, value); }
    void write16(uint32_t address, uint16_t value) { write(16, address, value); }
    void write32(uint32_t address, uint32_t value) { write(32, address, value); }

    size_t count(unsigned width) const
    {
        size_t n = 0;
        for (const access_t& access : accesses)
            n += access.width == width;
        return n;
    }

private:
    uint32_t read(const char* function, unsigned width, uint32_t address)
    {
        if (thrower)
            thrower();
        uint32_t value = 0;
        for (unsigned i = 0; i < width / 8; i++)
            value |= uint32_t(memory[(address + i) & 0xFFF]) << (8 * i);
        accesses.push_back({function, width, address, value});
        return value;
    }
    void write(unsigned width, uint32_t address, uint32_t value)
    {
        if (thrower)
            thrower();
        for (unsigned i = 0; i < width / 8; i++)
            memory[(address + i) & 0xFFF] = uint8_t(value >> (8 * i));
        accesses.push_back({"write", width, address, value});
    }
};

// A flat guest space committed whole up front, without backing store.
class committed_space_t : public i386_memory_interface_t {
public:
    explicit committed_space_t(uint64_t size) : size(size)
    {
        void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base = mapping == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapping);
    }
    ~committed_space_t() override
    {
        if (base)
            munmap(base, size);
    }
    uint64_t page_size(uint64_t, uint64_t) override { return 4096; }
    uint8_t* commit(uint64_t offset, uint64_t, bool) override { return base ? base + offset : nullptr; }
    bool decommit(uint64_t, uint64_t) override { return true; }

private:
    uint64_t size;
    uint8_t* base;
};

// A machine whose flat CPUs get a committed space.
class committed_machine_t : public test_machine_t {
public:
    i386_memory_interface_t* create_memory_interface(uint64_t size) override { return new committed_space_t(size); }
};

struct cpu_deleter_t {
    void operator()(i386_t* cpu) const { i386_t::destroy(cpu); }
};
using cpu_ptr_t = std::unique_ptr<i386_t, cpu_deleter_t>;

inline cpu_ptr_t make_paged_cpu(test_machine_t& machine, uint32_t ram_size = 16u << 20)
{
    return cpu_ptr_t(i386_t::create(&machine, ram_size, false));
}

inline void write_physical32(i386_t& cpu, uint32_t physical, uint32_t value)
{
    store_host<32>(cpu.ram + physical, value);
}

inline uint32_t read_physical32(const i386_t& cpu, uint32_t physical)
{
    return load_host<32>(cpu.ram + physical);
}

// The TLB entries that hold a translation.
inline size_t live_tlb_entries(const i386_t& cpu)
{
    size_t live = 0;
    for (uint64_t entry : cpu.tlb)
        live += entry != tlb_empty;
    return live;
}

// Two-level page tables built in guest RAM. Tables are taken from
// `next_table` upwards as directory entries are needed.
class page_tables_t {
public:
    page_tables_t(i386_t& cpu, uint32_t directory, uint32_t first_table)
        : cpu(cpu), directory(directory), next_table(first_table)
    {
        std::memset(cpu.ram + directory, 0, 4096);
    }

    // Maps one 4 KiB linear page; `flags` 0 leaves the entry not present.
    void map(uint32_t linear, uint32_t physical, uint32_t flags = 0x007)
    {
        const uint32_t pde_address = directory + 4 * (linear >> 22);
        uint32_t pde = read_physical32(cpu, pde_address);
        if (!(pde & 1)) {
            std::memset(cpu.ram + next_table, 0, 4096);
            pde = next_table | 0x007;
            write_physical32(cpu, pde_address, pde);
            next_table += 4096;
        }
        write_physical32(cpu, (pde & 0xFFFFF000) + 4 * ((linear >> 12) & 0x3FF), (physical & 0xFFFFF000) | flags);
    }

    // Maps every linear page below `end` onto the same physical page.
    void map_identity(uint32_t end)
    {
        for (uint32_t page = 0; page < end; page += 0x1000)
            map(page, page);
    }

    void set_directory_entry(uint32_t linear, uint32_t entry) { write_physical32(cpu, directory + 4 * (linear >> 22), entry); }

    // Sets CR3 and turns paging on, as MOV CR0 does.
    void enable()
    {
        cpu.cr[3] = directory;
        cpu.set_control_register(0, cpu.cr[0] | 0x80000001);
    }

private:
    i386_t& cpu;
    uint32_t directory;
    uint32_t next_table;
};

} // namespace i386::testing
