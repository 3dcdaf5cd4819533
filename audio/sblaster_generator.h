#pragma once

#include "audio/digital_generator.h"
#include "audio/fm/ymf262.h"
#include "audio/fm_generator.h"

#include <cstdint>
#include <vector>

// The Sound Blaster 16's two sources: the OPL3 (this generator, "SB16") and
// the DSP's PCM stream (`digital`, "Digital"). The mixer lists and sums them
// separately, Digital first.
class sblaster_generator_t : public fm_generator_base_t<vorn::ymf262> {
public:
    static constexpr uint32_t chip_clock = 14320000;
    // Set in an FM event word when the write goes to the second register
    // bank.
    static constexpr uint64_t bank1 = 0x10000;

    explicit sblaster_generator_t(audio_system_t& owner);
    ~sblaster_generator_t() override;

    // The base knows only bank 0.
    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;

    digital_generator_t digital;
};
