#pragma once

// The OPLL chips: Yamaha YM2413, YM2423 and YMF281 and the DS1001. They
// behave alike and differ only in their built-in instruments; a replacement
// set of 144 bytes (rhythm patches included) may be given instead. There is
// no status and no readable register; the busy times are fixed input-clock
// counts, reported and never enforced.

#include "audio/fm/opll_registers.h"
#include "audio/fm/two_port_bus.h"

#include <cstdint>

namespace vorn {

class opll_base : public two_port_bus<opll_base, opll_registers> {
public:
    using output_data = vorn_output<2>; // melody, rhythm
    static constexpr uint32_t OUTPUTS = 2;

    void save_restore(vorn_saved_state& state);
    void write_data(uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

protected:
    opll_base(vorn_interface& intf, const uint8_t* instruments);

private:
    friend two_port_bus;
    static uint32_t address_busy_clocks() { return 12; }
};

class ym2413 : public opll_base {
public:
    explicit ym2413(vorn_interface& intf, const uint8_t* instruments = nullptr);
};

class ym2423 : public opll_base {
public:
    explicit ym2423(vorn_interface& intf, const uint8_t* instruments = nullptr);
};

class ymf281 : public opll_base {
public:
    explicit ymf281(vorn_interface& intf, const uint8_t* instruments = nullptr);
};

class ds1001 : public opll_base {
public:
    explicit ds1001(vorn_interface& intf, const uint8_t* instruments = nullptr);
};

} // namespace vorn
