#pragma once

// Yamaha Y8950 (MSX-AUDIO): the OPL's FM part with an ADPCM-B sample engine
// (flags folded into the status byte), a keyboard port and a 4-bit I/O
// port, both reached through the host interface.

#include "audio/fm/adpcm_b.h"
#include "audio/fm/opl_registers.h"
#include "audio/fm/two_port_bus.h"

#include <cstdint>

namespace vorn {

class y8950 : public two_port_bus<y8950, opl_registers_base<1>> {
public:
    using output_data = vorn_output<1>;
    static constexpr uint32_t OUTPUTS = 1;

    explicit y8950(vorn_interface& intf) : two_port_bus(intf), adpcm_b(intf, 0) {}

    void reset();
    void save_restore(vorn_saved_state& state);

    uint8_t read_status();
    uint8_t read_data();
    uint8_t read(uint32_t offset) { return (offset & 1) ? read_data() : read_status(); }
    void write_data(uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    const adpcm_b_engine& adpcm() const { return adpcm_b; }

private:
    friend two_port_bus;
    uint32_t address_busy_clocks() const { return 12 * fm.clock_prescale(); }
    // Bits 4, 3 and 0 of the status mirror ADPCM-B's end, ready and playing
    // flags; returns the status with the flags that 04h masks hidden.
    uint8_t fold_adpcm_status();

    uint8_t io_direction = 0; // set bits are outputs
    adpcm_b_engine adpcm_b;
};

} // namespace vorn
