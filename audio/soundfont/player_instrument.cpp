#include "audio/soundfont/player_instrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/soundfont/reader.h"
#include "audio/soundfont/zone_search.h"

namespace zul::soundfont::internal {

namespace {

float seconds(int32_t timecents)
{
    return timecents_to_seconds(timecents);
}

// The generators of one envelope, in SF2 order from delay to key-to-decay.
void start_envelope(envelope_t& envelope, const instrument_parameters_t& params, uint8_t first, float sustain_unit)
{
    const int32_t key = params.key_offset;
    auto value = [&](int offset) { return params.value(uint8_t(first + offset)); };
    envelope.attack = seconds(value(1));
    envelope.hold = seconds(value(2) - value(6) * key);
    envelope.sustain = std::min(1.0f, value(4) * sustain_unit);
    envelope.decay = seconds(value(3) - value(7) * key) * envelope.sustain;
    envelope.release = seconds(value(5));
    envelope.begin(seconds(value(0)));
}

} // namespace

uint32_t player_instrument_t::start(const reader_t& reader, const prinst_t& preset, const zone_match_t& match,
                                    const uint8_t* channel_controllers)
{
    std::memcpy(controllers, channel_controllers, controller_count);
    params.init(reader, preset, match, controllers);

    // Fixed key and velocity steer later modulator evaluations only: the
    // pitch and the key scaling already took the played key.
    if (int32_t key = params.value(gen::keynum); key >= 0)
        controllers[ctl::note_on_key] = static_cast<uint8_t>(key);
    if (int32_t velocity = params.value(gen::velocity); velocity >= 0)
        controllers[ctl::note_on_velocity] = static_cast<uint8_t>(velocity);

    // Offsets can point before the sample data or far past it; clamping the
    // addresses to the data keeps every read and every loop inside it.
    const sample_t& sample = *params.sample;
    const int64_t words = static_cast<int64_t>(reader.sample_data.size() / 2);
    auto address = [&](uint32_t base, uint8_t fine, uint8_t coarse) {
        int64_t at = int64_t(base) + params.zone_values[fine] + int64_t(32768) * params.zone_values[coarse];
        return static_cast<double>(std::clamp<int64_t>(at, 0, words));
    };
    position = address(sample.start, gen::startAddrsOffset, gen::startAddrsCoarseOffset);
    end = address(sample.end, gen::endAddrsOffset, gen::endAddrsCoarseOffset);
    loop_end = address(sample.loop_end, gen::endloopAddrsOffset, gen::endLoopAddrsCoarseOffset);
    loop_back = address(sample.loop_start, gen::startloopAddrsOffset, gen::startloopAddrsCoarseOffset) - loop_end;
    sample_mode = static_cast<uint16_t>(params.value(gen::sampleModes));

    int32_t root_key = params.value(gen::overridingRootKey);
    if (root_key < 0)
        root_key = sample.root_key;
    root_period = 1.0f / cents_to_hz(root_key * 100 - sample.correction);

    float q = centibels_to_ratio(float(params.value(gen::initialFilterQ) - 30));
    q_gain = 1.0f / std::sqrt(q);
    q_alpha = 1.0f / (2.0f * q);
    filter_x1 = filter_x2 = filter_y1 = filter_y2 = 0.0f;

    // Volume sustain is in centibels (1000 reach silence), modulation
    // sustain in tenths of a percent.
    start_envelope(vol_env, params, gen::delayVolEnv, 0.001f);
    start_envelope(mod_env, params, gen::delayModEnv, 0.001f);
    vib_lfo.begin(seconds(params.value(gen::delayVibLFO)), cents_to_hz(params.value(gen::freqVibLFO)));
    mod_lfo.begin(seconds(params.value(gen::delayModLFO)), cents_to_hz(params.value(gen::freqModLFO)));

    active = 1;
    held = 1;
    has_24bit_samples = reader.sample_data24.size() != 0 ? 1 : 0;
    select_generate();
    return exclusive_class();
}

void player_instrument_t::release()
{
    const conversion_tables_t& tables = conversion_tables();
    for (envelope_t* envelope : {&vol_env, &mod_env}) {
        if (envelope->stage <= envelope_t::sustain_stage)
            envelope->begin_release(tables);
    }
    held = 0;
}

} // namespace zul::soundfont::internal
