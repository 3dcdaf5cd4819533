#pragma once

#include "audio/audio_generator.h"
#include "audio/cdda_backend.h"
#include "audio/cdda_backend_factory.h"

#include <cstdint>
#include <memory>

// The Red Book audio of the emulated CD drive: hands each queued event word
// to its source at the word's frame and lets the source mix. Callers read
// the source's track list directly for table-of-contents queries.
class cdda_generator_t : public audio_generator_t {
public:
    // `source_name` follows "CDDA/" in the generator's name. Registers once
    // the source exists, so the audio thread never renders without one.
    cdda_generator_t(audio_system_t& owner, std::unique_ptr<cdda_backend_t> source, const char* source_name);
    cdda_generator_t(audio_system_t& owner, cdda_source_t source);
    ~cdda_generator_t() override;

    void generate_frames(float* out, uint32_t frames, float gain) override;
    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    setting_t setting(uint64_t word) const override;

    // As they will be once the queued events are applied.
    bool is_playing();
    uint32_t play_position();

    std::unique_ptr<cdda_backend_t> backend;
    // The channel volumes the callers last queued; kept for them.
    uint16_t left_volume = 256;
    uint16_t right_volume = 256;

private:
    void update_status();
};
