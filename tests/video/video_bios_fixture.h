/*
 * Lets a test start a machine, issue INT 10h without guest code and inspect the outcome in
 * registers, the BIOS data area, guest memory and ports. A test must run boot first, because it
 * starts the machine and sets the two pointers that call and dac go through. Results stay in the
 * CPU's registers until the next call overwrites them.
 */
#pragma once

// A started machine of one adapter kind with a video BIOS over its real
// adapter, INT 10h called with the registers a test gives.

#include "tests/machine/machine_fixture.h"

#include "board/bios.h"
#include "video/vga.h"
#include "video/video_bios.h"
#include "video/video_device.h"
#include "video/video_system.h"

#include <ostream>
#include <string>
#include <vector>

namespace video_bios_test {

// The videohw and tandy fields go into the configuration, while kind is what the started BIOS must
// report. The cga and tandy entries share videohw and differ by the flag; vga and mcga share the
// kind and differ in videohw.
struct adapter_kind_t {
    const char* name;
    uint32_t videohw;
    bool tandy;
    int32_t kind;
};

inline constexpr adapter_kind_t hercules{"hercules", system_config_t::video_hercules, false, video_bios_kind::hercules};
inline constexpr adapter_kind_t cga{"cga", system_config_t::video_cga, false, video_bios_kind::cga};
inline constexpr adapter_kind_t tandy{"tandy", system_config_t::video_cga, true, video_bios_kind::tandy};
inline constexpr adapter_kind_t ega{"ega", system_config_t::video_ega, false, video_bios_kind::ega};
inline constexpr adapter_kind_t vga{"vga", system_config_t::video_vga, false, video_bios_kind::vga};
inline constexpr adapter_kind_t mcga{"mcga", system_config_t::video_mcga, false, video_bios_kind::vga};
inline constexpr adapter_kind_t svga{"svga", system_config_t::video_svga, false, video_bios_kind::svga};
inline void PrintTo(const adapter_kind_t& adapter, std::ostream* out) { *out << adapter.name; }

// Registers that a test does not name are passed as zero, so {.ax = 0x0003} also clears BX, CX and
// DX.
struct registers_t {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

class video_bios_fixture_t : public machine_test::machine_fixture_t {
protected:
    // Starts the machine, whose adapter sets mode 03h (Hercules: none).
    void boot(const adapter_kind_t& adapter)
    {
        config.videohw = adapter.videohw;
        config.tandy = adapter.tandy;
        system_t& m = start(osenv_t::bios);
        // Null on a machine without a vga device, so dac and direct use of hardware need an
        // adapter that has one.
        hardware = m.vga ? &m.vga->hardware : nullptr;
        bios = m.video->current->bios.get();
        // A failing ASSERT leaves boot only, not the calling test. The null check has to come
        // before the kind is read.
        ASSERT_NE(bios, nullptr);
        ASSERT_EQ(bios->kind, adapter.kind);
    }

    i386::i386_t& cpu() { return *machine->cpu; }
    // Assigns the full registers, so their upper halves are zero when the handler starts.
    void call(registers_t r)
    {
        cpu().regs[i386::EAX] = r.ax;
        cpu().regs[i386::EBX] = r.bx;
        cpu().regs[i386::ECX] = r.cx;
        cpu().regs[i386::EDX] = r.dx;
        bios->int10(cpu());
    }
    uint16_t ax() { return uint16_t(cpu().regs[i386::EAX]); }
    uint16_t bx() { return uint16_t(cpu().regs[i386::EBX]); }
    uint16_t cx() { return uint16_t(cpu().regs[i386::ECX]); }
    uint16_t dx() { return uint16_t(cpu().regs[i386::EDX]); }

    uint8_t bda8(uint32_t offset) { return machine->bios->bda_read8(offset); }
    uint16_t bda16(uint32_t offset) { return machine->bios->bda_read16(offset); }
    // Goes through the CPU's memory access, so video memory and the ROM window answer as they
    // would to guest code.
    uint8_t peek(uint32_t linear) { return uint8_t(cpu().memory_read<0, 8>(linear)); }
    uint16_t peek16(uint32_t linear) { return uint16_t(cpu().memory_read<0, 16>(linear)); }
    void poke(uint32_t linear, uint8_t value) { cpu().memory_write<0, 8>(linear, value); }
    void poke16(uint32_t linear, uint16_t value) { cpu().memory_write<0, 16>(linear, value); }
    uint8_t in(uint32_t port) { return uint8_t(cpu().port_read<8>(port)); }
    void out(uint32_t port, uint8_t value) { cpu().port_write<8>(port, value); }
    // An indexed register read back through its index and data ports.
    uint8_t indexed(uint32_t index_port, uint8_t index)
    {
        // The index must be written first, since it selects what the next port up returns: 3D4h
        // takes the index and 3D5h gives the data.
        out(index_port, index);
        return in(index_port + 1);
    }
    // The red, green and blue bytes of a DAC entry.
    std::vector<uint8_t> dac(unsigned entry) const
    {
        // Entries are packed three bytes apart, so entry 7 starts at byte 21.
        const uint8_t* c = hardware->dac.palette + 3 * entry;
        return {c[0], c[1], c[2]};
    }
    // Only the latest report counts; with no report at all the result is an empty string.
    std::string fatal_message() const { return host.reports.empty() ? std::string() : host.reports.back(); }

    // Both pointers are borrowed from the running machine and must not be used after it is gone.
    vga_hardware_t* hardware = nullptr;
    video_bios_t* bios = nullptr;
};

} // namespace video_bios_test
