#pragma once

// A machine of any environment on the fake host, with a RAM drive C: and a
// definition the test adjusts before `make`.

#include "tests/machine/fake_host.h"

#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "board/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace machine_test {

inline const char* osenv_name(osenv_t osenv)
{
    switch (osenv) {
    case osenv_t::bios: return "bios";
    case osenv_t::fmtowns: return "fmtowns";
    case osenv_t::win32: return "win32";
    default: return "dos";
    }
}

class machine_fixture_t : public ::testing::Test {
protected:
    static constexpr const char* minimal_definition = R"({"osenv": "bios", "variants": [{"name": "V", "id": "v", "anchorfiles": ["A"]}]})";

    machine_fixture_t() : desc(minimal_definition, std::strlen(minimal_definition))
    {
        drives.mount("C:", "ram", "", 0, false);
        drives.set_current_directory("C:\\");
        config.desc = &desc;
        config.host = &host;
        config.filesystems = &drives;
        config.videohw = system_config_t::video_vga;
        config.ramkb = 1024;
    }

    system_t& make(osenv_t osenv = osenv_t::dos)
    {
        desc.osenv = osenv;
        machine = std::make_unique<system_t>(config);
        return *machine;
    }
    system_t& start(osenv_t osenv = osenv_t::dos)
    {
        make(osenv).start();
        return *machine;
    }

    // Real mode at 1000h:0000h over 64 KiB of NOPs; IP wraps, so it loops.
    void fill_with_nops()
    {
        i386::i386_t& cpu = *machine->cpu;
        std::memset(cpu.ram + 0x10000, 0x90, 0x10000);
        place(0x1000, 0);
    }
    void place(uint16_t cs, uint16_t ip)
    {
        i386::i386_t& cpu = *machine->cpu;
        cpu.seg[i386::CS].load_real(cs);
        cpu.seg[i386::SS].load_real(0x3000);
        cpu.regs[i386::ESP] = 0xFFFE;
        cpu.eip = ip;
        cpu.select_handler_table();
    }
    void write(uint32_t linear, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            machine->cpu->ram[linear++] = b;
    }

    // Builds and starts an 8 MIPS machine and loads `program` as a boot
    // sector would be: at 0000:7C00, with CS:IP there and the stack just
    // below it. A program that never stops itself ends after two seconds of
    // fake time instead of running for ever.
    void boot(osenv_t osenv, std::span<const uint8_t> program)
    {
        config.mips = 8;
        make(osenv);
        i386::i386_t& cpu = *machine->cpu;
        std::memcpy(cpu.ram + 0x7C00, program.data(), program.size());
        machine->start();
        place(0x0000, 0x7C00);
        cpu.seg[i386::SS].load_real(0);
        cpu.regs[i386::ESP] = 0x7C00;
        const auto deadline = machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) {
            machine->state = 2;
        });
        machine->timers.set_timer(deadline, host.time + 2 * fake_host_t::tps, 0);
    }

    // A port only the test maps: bytes written go to `write`, reads give FFh.
    void map_test_port(uint32_t port, std::function<void(uint8_t)> write)
    {
        test_ports.push_back(std::make_unique<test_port_t>(std::move(write)));
        i386::i386_handler_t* record = machine->cpu->alloc_handler();
        record->owner = test_ports.back().get();
        record->set_read8_const<0xFF>()->set_write8_all<test_port_t, &test_port_t::write8>();
        machine->cpu->map_io(port, 1, record);
    }

    struct test_port_t {
        explicit test_port_t(std::function<void(uint8_t)> target) : write(std::move(target)) {}
        void write8(uint32_t, uint8_t value) { write(value); }
        std::function<void(uint8_t)> write;
    };

    fake_host_t host;
    std::vector<std::unique_ptr<test_port_t>> test_ports;
    filesystem_collection_t drives;
    system_desc_t desc;
    system_config_t config;
    std::unique_ptr<system_t> machine;
};

} // namespace machine_test
