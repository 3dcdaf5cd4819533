#pragma once

// The wavetable half of the YMF278B (OPL4): 24 voices playing 8-, 12- or
// 16-bit samples from sample memory outside the chip (through the host
// interface), each with an octave/F-number pitch, a four-stage envelope
// with rate correction, damping and pseudo-reverb, a per-voice LFO for
// vibrato and tremolo, a gliding total level, panning and a choice of two
// output pairs. A wave is described by a 12-byte header in sample memory,
// loaded when the voice's wave number is written.

#include "audio/fm/fm_engine.h"
#include "audio/fm/register_file.h"

#include <cstdint>
#include <memory>

namespace vorn {

class pcm_engine;

// A voice's register settings, decoded at every prepare sweep.
struct pcm_cache {
    uint32_t step = 0;        // 16.16 samples per output sample
    uint32_t total_level = 0; // 1/1024 of a total-level step
    uint32_t pan_left = 0, pan_right = 0;
    uint32_t eg_sustain = 0;
    uint8_t eg_rate[EG_STATES] = {};
    uint8_t lfo_step = 0;
    uint8_t am_depth = 0;
    uint8_t pm_depth = 0;
};

class pcm_registers : public register_file<0x100> {
public:

    void reset();
    void save_restore(vorn_saved_state& state);
    void cache_channel_data(uint32_t choffs, pcm_cache& cache) const;

    void store(uint32_t regnum, uint8_t data) { register_bytes[regnum] = data; }

    bool memory_access_mode() const { return register_bytes[0x02] & 1; }
    uint32_t memory_address() const { return (byte(0x03, 0, 6) << 16) | (register_bytes[0x04] << 8) | register_bytes[0x05]; }
    void set_memory_address(uint32_t address);
};

class pcm_channel {
public:
    pcm_channel(pcm_engine& owner, uint32_t choffs) : owner(owner), choffs(choffs) {}

    void reset();
    void save_restore(vorn_saved_state& state);
    void prepare();
    void clock(uint32_t env_counter);
    void output(vorn_output<4>& out) const;
    void keyonoff(bool on) { key_state |= on ? 0x06 : 0x04; }
    void load_wavetable();

    uint32_t attenuation() const { return env_attenuation; }
    envelope_state state() const { return env_state; }
    uint32_t level() const { return total_level; }

private:
    void start_attack();
    void start_release();
    void clock_envelope(uint32_t env_counter);
    int16_t fetch_sample() const;
    uint8_t read_pcm(uint32_t address) const;

    pcm_engine& owner;
    const uint32_t choffs;
    uint32_t baseaddr = 0;
    uint32_t endpos = 0, looppos = 0;
    uint32_t curpos = 0, nextpos = 0;
    uint32_t lfo_counter = 0; // one cycle is 2^18
    envelope_state env_state = EG_RELEASE;
    uint16_t env_attenuation = 0x3FF;
    uint32_t total_level = 0x7F << 10;
    uint8_t format = 0;    // 0 8-bit, 1 and 3 12-bit, 2 16-bit
    uint8_t key_state = 0; // bit 0 key, bit 2 change pending, bit 1 pending key-on
    pcm_cache cache;
};

class pcm_engine {
public:
    static constexpr uint32_t CHANNELS = 24;
    static constexpr uint32_t ALL_CHANNELS = 0xFFFFFF;
    static constexpr uint32_t OUTPUTS = 4;

    explicit pcm_engine(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    void clock(uint32_t chanmask);
    void output(vorn_output<4>& out, uint32_t chanmask) const;
    uint8_t read(uint32_t regnum);
    void write(uint32_t regnum, uint8_t data);

    vorn_interface& intf() const { return host; }
    pcm_registers& regs() { return registers; }
    const pcm_registers& regs() const { return registers; }
    const pcm_channel* debug_channel(uint32_t index) const { return channels[index].get(); }

private:
    vorn_interface& host;
    uint32_t env_counter = 0;
    uint32_t modified_channels = ALL_CHANNELS;
    uint32_t prepare_count = 0;
    std::unique_ptr<pcm_channel> channels[CHANNELS];
    pcm_registers registers;
};

} // namespace vorn
