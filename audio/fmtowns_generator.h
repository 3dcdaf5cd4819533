#pragma once

#include "audio/fm/ym2612.h"
#include "audio/fm_generator.h"

// The FM Towns OPN2; bit 16 of an event selects the second register bank.
class fmtowns_generator_t : public fm_generator_base_t<vorn::ym2612> {
public:
    static constexpr uint32_t chip_clock = 8000000;
    static constexpr uint64_t bank1 = 1u << 16;

    explicit fmtowns_generator_t(audio_system_t& owner);
    ~fmtowns_generator_t() override;

    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
};
