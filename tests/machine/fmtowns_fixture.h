#pragma once

// A started 16 MiB FM Towns machine on a host whose mouse pointer the test
// moves, with real-mode DS:DI and SS:SP set for the services that take guest
// addresses.

#include "tests/machine/machine_fixture.h"

#include "machine/fmtowns.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace machine_test {

class fmtowns_fixture_t : public machine_fixture_t {
protected:
    static constexpr uint16_t data_segment = 0x2000;
    static constexpr uint16_t data_offset = 0x0100;

    fmtowns_fixture_t()
    {
        config.host = &pointer;
        config.ramkb = 16384;
        start(osenv_t::fmtowns);
        i386::i386_t& cpu = *machine->cpu;
        cpu.seg[i386::SS].load_real(0x3000);
        cpu.regs[i386::ESP] = 0xFFF0;
        cpu.seg[i386::DS].load_real(data_segment);
        cpu.regs[i386::EDI] = data_offset;
    }
    // The machine goes before the host it reads.
    ~fmtowns_fixture_t() override { machine.reset(); }

    fmtowns_t& towns() { return *machine->fmtowns; }
    i386::i386_t& cpu() { return *machine->cpu; }
    uint8_t* ram() { return machine->cpu->ram; }
    uint8_t* stub_block() { return ram() + towns().stub_base; }
    uint8_t* data() { return ram() + data_segment * 16u + data_offset; }
    uint16_t word_at(uint32_t linear) { return uint16_t(ram()[linear] | ram()[linear + 1] << 8); }
    uint8_t ah() { return uint8_t(cpu().regs[i386::EAX] >> 8); }

    // Runs the service of a hook operand; the fatal text, or "".
    std::string call(uint16_t operation, uint32_t eax = 0, uint32_t edx = 0)
    {
        cpu().regs[i386::EAX] = eax;
        cpu().regs[i386::EDX] = edx;
        try {
            machine->custom_op(operation);
        } catch (const zul::string_exception_t&) {
            return pointer.reports.back();
        }
        return "";
    }
    uint16_t reg(unsigned r) { return uint16_t(cpu().regs[r]); }
    bool bytes_equal(const uint8_t* at, std::initializer_list<uint8_t> expected)
    {
        return std::memcmp(at, std::data(expected), expected.size()) == 0;
    }

    // The host, with a mouse pointer the test moves.
    pointer_host_t pointer;
};

} // namespace machine_test
