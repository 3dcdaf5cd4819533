#pragma once

// ADPCM-A: six channels of 4-bit ADPCM sound effects played from sample
// memory outside the chip (reached through the host interface), each from a
// start to an inclusive end block, with its own level and panning. Carried
// by the YM2608, YMF288 and YM2610. The accumulator wraps within 12 bits and
// the end test compares only 20 address bits, as the chips do.

#include "audio/fm/saved_state.h"
#include "audio/fm/vorn_interface.h"

#include <cstdint>
#include <memory>

namespace vorn {

class adpcm_a_engine;

class adpcm_a_channel {
public:
    adpcm_a_channel(adpcm_a_engine& owner, uint32_t choffs, uint32_t address_shift)
        : owner(owner), choffs(choffs), address_shift(address_shift) {}

    void reset();
    void save_restore(vorn_saved_state& state);
    void keyonoff(bool on);
    // True when the end address was reached on this clock.
    bool clock();
    template <int outputs>
    void output(vorn_output<outputs>& out) const;

private:
    adpcm_a_engine& owner;
    const uint32_t choffs;
    const uint32_t address_shift;
    uint32_t playing = 0;
    uint32_t curnibble = 0; // 1: the low nibble of curbyte is next
    uint32_t curbyte = 0;
    uint32_t curaddress = 0;
    uint32_t accumulator = 0; // 12-bit two's complement
    int32_t step_index = 0;
};

class adpcm_a_engine {
public:
    static constexpr uint32_t CHANNELS = 6;
    static constexpr uint32_t REGISTERS = 0x30;

    adpcm_a_engine(vorn_interface& intf, uint32_t address_shift);

    void reset();
    void save_restore(vorn_saved_state& state);
    // Returns the channels that reached their end on this clock.
    uint32_t clock(uint32_t chanmask);
    // One output puts every channel in slot 0; two follow the pan bits.
    template <int outputs>
    void output(vorn_output<outputs>& out, uint32_t chanmask) const;
    void write(uint32_t regnum, uint8_t data);

    uint8_t reg(uint32_t regnum) const { return registers[regnum]; }
    vorn_interface& intf() const { return host; }

private:
    vorn_interface& host;
    std::unique_ptr<adpcm_a_channel> channels[CHANNELS];
    uint8_t registers[REGISTERS] = {};
};

} // namespace vorn
