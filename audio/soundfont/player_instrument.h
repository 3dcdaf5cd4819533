#pragma once

// One voice: a sample played with its own generators, modulators, two
// envelopes, two LFOs and a resonant low-pass filter.

#include <cstdint>

#include "audio/soundfont/controllers.h"
#include "audio/soundfont/envelope.h"
#include "audio/soundfont/instrument_parameters.h"

namespace zul::soundfont {
class reader_t;
}

namespace zul::soundfont::internal {

struct zone_match_t;

// Four-point cubic B-spline is the only interpolation the player uses.
enum class interpolation_type_t : uint8_t { cubic_bspline = 2 };

class player_instrument_t {
public:
    // Renders `frames` stereo frames, adding into `buffer`; returns `active`.
    using generate_t = bool (player_instrument_t::*)(const reader_t& reader, float sample_rate, int32_t frames,
                                                     float* buffer, float gain);

    player_instrument_t() { set_default_controllers(controllers); }

    // Starts the voice on one zone match; returns its exclusive class.
    uint32_t start(const reader_t& reader, const prinst_t& preset, const zone_match_t& match,
                   const uint8_t* channel_controllers);
    // Note off: both envelopes release from where they are.
    void release();
    // Picks the render routine for the modulations the voice uses now.
    void select_generate();
    uint32_t exclusive_class() const { return static_cast<uint32_t>(params.value(gen::exclusiveClass)); }

    template <bool filter_static, bool pitch_static, interpolation_type_t interpolation, bool samples_24bit>
    bool generate_internal(const reader_t& reader, float sample_rate, int32_t frames, float* buffer, float gain);

    uint8_t active = 0;
    uint8_t held = 0;
    uint8_t has_24bit_samples = 0;
    generate_t generate = nullptr;
    uint16_t sample_mode = 0;  // bit 0 loop, bit 1 loop only while held
    float root_period = 1.0f / 44100.0f;
    double position = 0.0;   // in sample words
    double end = 0.0;
    double loop_end = 0.0;
    double loop_back = 0.0;  // loop start - loop end
    uint8_t controllers[controller_count];
    instrument_parameters_t params;
    float q_gain = 1.0f;
    float q_alpha = 1.0f;
    float filter_x1 = 0.0f;
    float filter_x2 = 0.0f;
    float filter_y1 = 0.0f;
    float filter_y2 = 0.0f;
    float filter_b0 = 0.0f;
    float filter_a1 = 0.0f;
    float filter_a2 = 0.0f;
    lfo_t vib_lfo;
    lfo_t mod_lfo;
    envelope_t vol_env;
    envelope_t mod_env;

private:
    void set_filter(float cutoff_hz, float dt);
    // The loop and end rules after a move; false when the voice has ended.
    bool wrap_and_check_end();
    // The rest of a call in which the voice is inaudible.
    bool skip_silent(int32_t frames, float dt, float step);
};

} // namespace zul::soundfont::internal
