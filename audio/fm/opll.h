#pragma once

// The OPLL chips: Yamaha YM2413, YM2423 and YMF281 and the DS1001. They
// behave alike and differ only in their built-in instruments; a replacement
// set of 144 bytes (rhythm patches included) may be given instead. There is
// no status and no readable register; the busy times are fixed input-clock
// counts, reported and never enforced.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opll_registers.h"

#include <cstdint>

namespace vorn {

class opll_base {
public:
    using fm_engine = fm_engine_base<opll_registers>;
    using output_data = vorn_output<2>; // melody, rhythm
    static constexpr uint32_t OUTPUTS = 2;

    void reset() { fm.reset(); }
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

protected:
    opll_base(vorn_interface& intf, const uint8_t* instruments);

private:
    uint8_t address = 0;
    fm_engine fm;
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
