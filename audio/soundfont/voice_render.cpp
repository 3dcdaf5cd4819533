// The render routine of a voice, specialised by which modulations it uses
// and by the sample width, so that a voice without filter or pitch
// modulation computes its filter and its step once per call.

#include <cmath>

#include "audio/soundfont/player_instrument.h"
#include "audio/soundfont/reader.h"

namespace zul::soundfont::internal {

namespace {

// Envelope level below which the voice is dropped: 96 dB down.
constexpr float audible_floor = 0.04f;
// Attenuation at which a voice is inaudible whatever its envelope.
constexpr int32_t silent_attenuation = 960;

// Sample words of the font, read as 16-bit little-endian values (or 24-bit
// with the sm24 byte); any index outside the data reads as 0. The data can
// start at an odd address (SF2 chunks are not padded here), hence bytes.
template <bool samples_24bit>
struct sample_words_t {
    const uint8_t* data;
    int64_t count;
    const uint8_t* low;
    int64_t low_count;

    float at(int64_t index) const
    {
        if (index < 0 || index >= count)
            return 0.0f;
        return unchecked(index);
    }
    float unchecked(int64_t index) const
    {
        int32_t word = int16_t(uint16_t(data[2 * index] | data[2 * index + 1] << 8));
        if constexpr (samples_24bit)
            return float(word * 256 + (index < low_count ? low[index] : 0));
        return float(word);
    }
};

// Cubic B-spline through four neighbours: smooth, and near rather than
// through the sample points (at t = 0 it gives (w0 + 4 w1 + w2) / 6).
float bspline(float w0, float w1, float w2, float w3, float t)
{
    float c0 = (w0 + w2) * (1.0f / 6.0f) + w1 * (2.0f / 3.0f);
    float c1 = (w2 - w0) * 0.5f;
    float c2 = (w0 + w2) * 0.5f - w1;
    float c3 = (w1 - w2) * 0.5f + (w3 - w0) * (1.0f / 6.0f);
    return ((c3 * t + c2) * t + c1) * t + c0;
}

} // namespace

// Biquad low-pass (b0 = b2 = (1 - cos w) / 2, b1 = 1 - cos w, a1 = -2 cos w,
// a2 = 1 - alpha, all over 1 + alpha), the output scaled by 1/sqrt(q) so
// that resonance does not raise the level. `w` is in quarter turns.
void player_instrument_t::set_filter(float cutoff_hz, float dt)
{
    float w = 4.0f * std::fmin(0.45f, cutoff_hz * dt);
    float sin_w, cos_w;
    if (w < 1.0f) {
        sin_w = approx_sin_quarter(w);
        cos_w = approx_sin_quarter(1.0f - w);
    } else {
        sin_w = approx_sin_quarter(2.0f - w);
        cos_w = -approx_sin_quarter(w - 1.0f);
    }
    float alpha = sin_w * q_alpha;
    float k = 1.0f / (1.0f + alpha);
    filter_b0 = (1.0f - cos_w) * 0.5f * q_gain * k;
    filter_a1 = -2.0f * cos_w * k;
    filter_a2 = (1.0f - alpha) * k;
}

// The wrap is one step, so a position far past a short loop costs no more
// than one near it; a loop whose start is not before its end never loops.
bool player_instrument_t::wrap_and_check_end()
{
    if ((sample_mode & 1) && (held || !(sample_mode & 2)) && loop_back < 0.0 && position >= loop_end) {
        double loop_start = loop_end + loop_back;
        position = loop_start + std::fmod(position - loop_start, -loop_back);
    }
    if (position >= end) {
        active = 0;
        return false;
    }
    return true;
}

// Only the sample end stops a voice here, not its envelope: a looping voice
// at 960 cB or more stays until its attenuation falls again.
bool player_instrument_t::skip_silent(int32_t frames, float dt, float step)
{
    float delta = float(frames) * dt;
    vib_lfo.advance(delta);
    mod_lfo.advance(delta);
    vol_env.advance(delta);
    mod_env.advance(delta);
    position += step * float(frames);
    wrap_and_check_end();
    return active;
}

template <bool filter_static, bool pitch_static, interpolation_type_t interpolation, bool samples_24bit>
bool player_instrument_t::generate_internal(const reader_t& reader, float sample_rate, int32_t frames,
                                            float* buffer, float gain)
{
    static_assert(interpolation == interpolation_type_t::cubic_bspline);
    if (frames < 1)
        return active;
    const conversion_tables_t& tables = conversion_tables();
    const float dt = 1.0f / sample_rate;

    const int32_t pc = params.value(gen::pitch) + 100 * params.value(gen::coarseTune) + params.value(gen::fineTune);
    const float ratio = float(params.sample->sample_rate) * dt * root_period;
    float step = cents_to_hz(pc) * ratio;
    const int32_t attenuation = params.value(gen::initialAttenuation);
    if (attenuation >= silent_attenuation)
        return skip_silent(frames, dt, step);

    const int32_t cutoff = params.value(gen::initialFilterFc);
    if constexpr (filter_static)
        set_filter(cents_to_hz(cutoff), dt);
    const float pan_position = float(params.value(gen::pan)) / 1000.0f;
    const float left = approx_sin_quarter(0.5f - pan_position) * gain;
    const float right = approx_sin_quarter(0.5f + pan_position) * gain;
    const float threshold = float(attenuation) * 0.001f + audible_floor;

    const float lfo_to_volume = float(params.value(gen::modLfoToVolume));
    [[maybe_unused]] float lfo_to_pitch = 0, vib_to_pitch = 0, env_to_pitch = 0, lfo_to_cutoff = 0, env_to_cutoff = 0;
    if constexpr (!pitch_static) {
        lfo_to_pitch = float(params.value(gen::modLfoToPitch));
        vib_to_pitch = float(params.value(gen::vibLfoToPitch));
        env_to_pitch = float(params.value(gen::modEnvToPitch));
    }
    if constexpr (!filter_static) {
        lfo_to_cutoff = float(params.value(gen::modLfoToFilterFc));
        env_to_cutoff = float(params.value(gen::modEnvToFilterFc));
    }

    const sample_words_t<samples_24bit> words{reader.sample_data.data(),
                                              int64_t(reader.sample_data.size() / 2),
                                              reader.sample_data24.data(), int64_t(reader.sample_data24.size())};
    constexpr float scale = samples_24bit ? 1.0f / 8388608.0f : 1.0f / 32768.0f;

    for (int32_t left_frames = frames; left_frames > 0; --left_frames, buffer += 2) {
        const float level = vol_env.level(tables);
        if (vol_env.stage >= envelope_t::hold_stage && level < threshold) {
            if (level < audible_floor) {
                active = 0;
                return false;
            }
            return skip_silent(left_frames, dt, step);
        }
        const float mod_env_level = mod_env.level(tables);
        const float vib = vib_lfo.output();
        const float mod = mod_lfo.output();
        vib_lfo.advance(dt);
        mod_lfo.advance(dt);
        vol_env.advance(dt);
        mod_env.advance(dt);

        float x = 0.0f;
        const int64_t index = static_cast<int64_t>(position);
        if (index >= 0 && index < words.count) {
            const float t = float(position - double(index));
            if (index >= 1 && index + 2 < words.count)
                x = bspline(words.unchecked(index - 1), words.unchecked(index), words.unchecked(index + 1),
                            words.unchecked(index + 2), t);
            else
                x = bspline(words.at(index - 1), words.at(index), words.at(index + 1), words.at(index + 2), t);
            x *= scale;
        }

        if constexpr (!filter_static) {
            float cents = float(cutoff) + mod * lfo_to_cutoff + mod_env_level * env_to_cutoff;
            set_filter(cents_to_hz(tables, clamp_to_int(cents, min_cents, max_cents)), dt);
        }
        const float y = (x + 2.0f * filter_x1 + filter_x2) * filter_b0 - filter_a1 * filter_y1 - filter_a2 * filter_y2;
        filter_x2 = filter_x1;
        filter_x1 = x;
        filter_y2 = filter_y1;
        filter_y1 = y;

        const float centibels = -1000.0f * (1.0f - level) - float(attenuation) + mod * lfo_to_volume;
        const float amplitude = centibels_to_ratio(tables, centibels) * y;
        buffer[0] += left * amplitude;
        buffer[1] += right * amplitude;

        if constexpr (!pitch_static) {
            float modulation = mod * lfo_to_pitch + vib * vib_to_pitch + mod_env_level * env_to_pitch;
            step = cents_to_hz(tables, pc + clamp_to_int(modulation, min_cents, max_cents)) * ratio;
        }
        position += step;
        if (!wrap_and_check_end())
            return false;
    }
    return active;
}

void player_instrument_t::select_generate()
{
    constexpr auto cubic = interpolation_type_t::cubic_bspline;
    // [filter_static][pitch_static][samples_24bit]
    static constexpr generate_t routines[2][2][2] = {
        {{&player_instrument_t::generate_internal<false, false, cubic, false>,
          &player_instrument_t::generate_internal<false, false, cubic, true>},
         {&player_instrument_t::generate_internal<false, true, cubic, false>,
          &player_instrument_t::generate_internal<false, true, cubic, true>}},
        {{&player_instrument_t::generate_internal<true, false, cubic, false>,
          &player_instrument_t::generate_internal<true, false, cubic, true>},
         {&player_instrument_t::generate_internal<true, true, cubic, false>,
          &player_instrument_t::generate_internal<true, true, cubic, true>}},
    };
    const bool filter_static = params.value(gen::modLfoToFilterFc) == 0 && params.value(gen::modEnvToFilterFc) == 0;
    const bool pitch_static = params.value(gen::vibLfoToPitch) == 0 && params.value(gen::modLfoToPitch) == 0
        && params.value(gen::modEnvToPitch) == 0;
    generate = routines[filter_static][pitch_static][has_24bit_samples != 0];
}

} // namespace zul::soundfont::internal
