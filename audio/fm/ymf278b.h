#pragma once

// Yamaha YMF278B (OPL4): an OPL3-compatible FM part and the 24-voice
// wavetable engine behind one bus with three address latches, an
// identification status and the chip's output mixer. Samples come at the
// wavetable rate (input clock / 768) while the FM engine runs at its own
// (input clock / 684), 192 FM clocks per 171 samples.
//
// Outputs: slots 0-1 FM outputs C and D, slots 2-3 the wavetable voices of
// the second pair, slots 4-5 the main mix of FM A and B with the first pair.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opl_registers.h"
#include "audio/fm/pcm_engine.h"

#include <cstdint>

namespace vorn {

class ymf278b {
public:
    using fm_engine = fm_engine_base<opl_registers_base<4>>;
    using output_data = vorn_output<6>;
    static constexpr uint32_t OUTPUTS = 6;

    explicit ymf278b(vorn_interface& intf) : fm(intf), pcm(intf) {}

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 768; }

    uint8_t read_status();
    uint8_t read_data_pcm() { return (address & 0x200) ? pcm.read(address & 0xFF) : 0; }
    uint8_t read(uint32_t offset);
    void write_address(uint8_t data) { address = data; }
    void write_address_hi(uint8_t data);
    void write_address_pcm(uint8_t data) { address = 0x200 | data; }
    void write_data(uint8_t data);
    void write_data_pcm(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }
    pcm_engine& wavetable() { return pcm; }
    const pcm_engine& wavetable() const { return pcm; }

private:
    static constexpr uint32_t BUSY_CLOCKS = 56;
    static constexpr uint32_t PCM_BUSY_CLOCKS = 88;
    static constexpr uint32_t WAVE_LOAD_SAMPLES = 13;

    uint16_t address = 0; // bit 8: FM bank 1, bit 9: wavetable registers
    uint32_t fm_extra_phase = 0;
    uint32_t load_remaining = 0;
    bool next_status_id = false;
    fm_engine fm;
    pcm_engine pcm;
};

} // namespace vorn
