#pragma once

// ADPCM-B: one channel of 4-bit ADPCM at a programmable rate (delta-N) with
// linear interpolation between decoded values, fed from sample memory or
// byte by byte by the processor; the same channel moves data between the
// processor and sample memory. Carried by the YM2608, YM2610 and Y8950.

#include "audio/fm/saved_state.h"
#include "audio/fm/vorn_interface.h"

#include <cstdint>
#include <memory>

namespace vorn {

class adpcm_b_engine;

class adpcm_b_channel {
public:
    static constexpr uint32_t EOS_FLAG = 0x01;
    static constexpr uint32_t BRDY_FLAG = 0x02;
    static constexpr uint32_t PLAYING_FLAG = 0x04;

    adpcm_b_channel(adpcm_b_engine& owner, uint32_t address_shift) : owner(owner), address_shift(address_shift) {}

    void reset();
    void save_restore(vorn_saved_state& state);
    void clock();
    template <int outputs>
    void output(vorn_output<outputs>& out, uint32_t rshift) const;
    void write(uint32_t regnum, uint8_t data);
    uint8_t read(uint32_t regnum);
    uint32_t status() const { return status_bits; }

private:
    uint32_t effective_shift() const;
    uint32_t end_address() const;
    uint32_t limit_address() const;
    bool at_end() const { return curaddress == end_address(); }
    bool at_limit() const { return curaddress == limit_address(); }
    void load_start();

    adpcm_b_engine& owner;
    const uint32_t address_shift; // 0: register 01h decides
    uint32_t status_bits = BRDY_FLAG;
    uint32_t curnibble = 0;
    uint32_t curbyte = 0;
    uint32_t dummy_read = 0;
    uint32_t position = 0; // 16-bit fraction between decoded values
    uint32_t curaddress = 0;
    int32_t accumulator = 0;
    int32_t prev_accum = 0;
    int32_t adpcm_step = 127;
};

class adpcm_b_engine {
public:
    static constexpr uint32_t REGISTERS = 0x11;

    adpcm_b_engine(vorn_interface& intf, uint32_t address_shift);

    void reset();
    void save_restore(vorn_saved_state& state);
    void clock() { channel->clock(); }
    template <int outputs>
    void output(vorn_output<outputs>& out, uint32_t rshift) const {
        channel->output(out, rshift);
    }
    void write(uint32_t regnum, uint8_t data);
    uint8_t read(uint32_t regnum) { return channel->read(regnum); }
    uint8_t status() const { return uint8_t(channel->status()); }

    uint8_t reg(uint32_t regnum) const { return registers[regnum]; }
    vorn_interface& intf() const { return host; }

private:
    vorn_interface& host;
    std::unique_ptr<adpcm_b_channel> channel;
    uint8_t registers[REGISTERS] = {};
};

} // namespace vorn
