#pragma once

// A machine with the PC chipset installed, driven through the CPU's port
// map on the fake clock.

#include "tests/machine/machine_fixture.h"

#include "machine/bios.h"
#include "machine/dma.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/ppi.h"

#include <memory>

namespace machine_test {

class devices_fixture_t : public machine_fixture_t {
protected:
    // A machine that does not build the chipset itself gets these devices,
    // installed after its own ports, as its start would install them.
    system_t& boot(osenv_t osenv = osenv_t::dos)
    {
        system_t& m = make(osenv);
        const bool built_in = m.pic != nullptr;
        if (!built_in) {
            own(pic, m.pic, m);
            own(ppi, m.ppi, m);
            own(keyboard, m.keyboard, m);
            if (osenv != osenv_t::win32)
                own(pit, m.pit, m);
            if (osenv == osenv_t::dos || osenv == osenv_t::bios)
                own(dma, m.dma, m);
            if (osenv != osenv_t::win32)
                own(bios, m.bios, m);
            own(mouse, m.mouse, m);
            m.pic->master.queue_limit[0] = 8;
        }
        m.start();
        if (!built_in) {
            m.pic->install_io(*m.cpu);
            if (m.pit)
                m.pit->install_io(*m.cpu);
            m.ppi->install_io(*m.cpu);
            if (m.dma)
                m.dma->install_io(*m.cpu);
            m.keyboard->install_io(*m.cpu);
        }
        return m;
    }

    uint8_t in(uint32_t port) { return uint8_t(machine->cpu->port_read<8>(port)); }
    uint16_t in16(uint32_t port) { return uint16_t(machine->cpu->port_read<16>(port)); }
    void out(uint32_t port, uint8_t value) { machine->cpu->port_write<8>(port, value); }
    void out16(uint32_t port, uint16_t value) { machine->cpu->port_write<16>(port, value); }
    // Moves the fake clock on and fires what is due.
    void advance(uint64_t ticks)
    {
        host.time += ticks;
        machine->timers.fire(host.time);
    }
    // The message of the last fatal error a port handler captured.
    std::string fatal_message() const { return host.reports.empty() ? std::string() : host.reports.back(); }

    std::unique_ptr<pic_t> pic;
    std::unique_ptr<ppi_t> ppi;
    std::unique_ptr<keyboard_t> keyboard;
    std::unique_ptr<pit_t> pit;
    std::unique_ptr<dma_t> dma;
    std::unique_ptr<bios_t> bios;
    std::unique_ptr<mouse_t> mouse;

private:
    template <class T>
    static void own(std::unique_ptr<T>& owner, T*& field, system_t& m)
    {
        owner = std::make_unique<T>(m);
        field = owner.get();
    }
};

} // namespace machine_test
