/*
 * Turns register writes into the state of six tone channels, two noise generators and two
 * envelopes, and mixes them frame by frame. process_event takes the register number and data byte
 * from the event word and works out phase steps in advance, so generate_frames mostly adds steps
 * and tests bits. The order of channels within a frame matters: in each group of three, the second
 * moves the envelope just before the third reads it. The noise generators move after all six.
 */
#include "audio/saa1099.h"

#include "audio/audio_system.h"

namespace {

constexpr uint16_t amplitude(uint8_t k) { return static_cast<uint16_t>(256 * (k & 0x0F)); }

// Eight shapes of 32 steps each, selected by envelope control bits 3-1.
struct envelope_shapes_t {
    uint8_t level[8][32];
    constexpr envelope_shapes_t() : level{}
    {
        // Each row holds a shape's level in its first and second 16 steps: shape 4 climbs from 0
        // to 15 and falls back to 0, shape 2 falls once and stays silent.
        for (int i = 0; i < 16; ++i) {
            const uint8_t down = static_cast<uint8_t>(15 - i), up = static_cast<uint8_t>(i);
            const uint8_t rows[8][2] = {{0, 0},   {15, 15},  {down, 0},  {down, down},
                                        {up, down}, {up, down}, {up, 0}, {up, up}};
            for (int shape = 0; shape < 8; ++shape) {
                level[shape][i] = rows[shape][0];
                level[shape][16 + i] = rows[shape][1];
            }
        }
    }
};
constexpr envelope_shapes_t shapes;

// Control bit 1 is the low bit of the shape number, so odd shapes repeat.
constexpr bool repeats(uint8_t control) { return control & 2; }

} // namespace

saa1099_generator_t::saa1099_generator_t(audio_system_t& owner) : audio_generator_t(&owner, "SAA1099")
{
    owner.add_generator(this);
}

saa1099_generator_t::~saa1099_generator_t() { mixer->remove_generator(this); }

void saa1099_generator_t::set_channel_step(int k)
{
    channel_t& channel = channels[k];
    // A cycle lasts (511 - frequency) x (256 >> octave) chip clocks and spans 2^24 of phase:
    // frequency 255 in octave 4 gives 256 x 16 = 4,096 clocks. Frequency comes from a byte and
    // octave from three bits, so the divisor cannot reach zero.
    const uint64_t divisor = uint64_t{511u - channel.frequency} * (256u >> channel.octave) * audio_system_t::output_rate;
    channel.step = static_cast<uint32_t>((chip_clock << 24) / divisor);
    // Clock 3 of a noise generator runs at twice its group's first channel.
    const int g = k / 3;
    if (k % 3 == 0 && noise[g].clock == 3)
        noise[g].step = 2 * channel.step;
}

void saa1099_generator_t::set_noise_step(int g)
{
    const uint8_t clock = noise[g].clock;
    // Clocks 0 to 2 divide the chip clock by 128, 256 or 512. Clock 3 takes the channel's step as
    // it is now; set_channel_step renews it when the channel's pitch changes.
    noise[g].step = clock == 3 ? 2 * channels[3 * g].step
                               : static_cast<uint32_t>((chip_clock << 24) / ((128u << clock) * audio_system_t::output_rate));
}

void saa1099_generator_t::process_event(uint64_t word, std::vector<uint8_t>&)
{
    const uint8_t reg = static_cast<uint8_t>(word);
    const uint8_t data = static_cast<uint8_t>(word >> 8);
    switch (reg) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
        channels[reg].left = amplitude(data);
        channels[reg].right = amplitude(data >> 4);
        break;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
        channels[reg - 8].frequency = data;
        set_channel_step(reg - 8);
        break;
    case 0x10: case 0x11: case 0x12: {
        // One register holds two octaves, the even channel's in the low bits: 53h written to 11h
        // puts channel 2 in octave 3 and channel 3 in octave 5.
        const int k = 2 * (reg - 0x10);
        channels[k].octave = data & 7;
        channels[k + 1].octave = (data >> 4) & 7;
        set_channel_step(k);
        set_channel_step(k + 1);
        break;
    }
    case 0x14:
        for (int k = 0; k < 6; ++k)
            channels[k].frequency_enable = (data >> k) & 1;
        break;
    case 0x15:
        for (int k = 0; k < 6; ++k)
            channels[k].noise_enable = (data >> k) & 1;
        break;
    case 0x16:
        noise[0].clock = data & 3;
        noise[1].clock = (data >> 4) & 3;
        set_noise_step(0);
        set_noise_step(1);
        break;
    case 0x18: case 0x19: {
        envelope_t& envelope = envelopes[reg - 0x18];
        envelope.control = data;
        const uint8_t shape = (data >> 1) & 7;
        // The two flat shapes are latched at once and skip the table. For the others this write
        // also revives a one-shot envelope that has ended.
        envelope.latch = shape == 0 ? 0 : shape == 1 ? 15 : follow;
        envelope.position = 0;
        break;
    }
    case 0x1C:
        sound_enable = data & 1;
        // A sync restarts the oscillators; envelopes and noise registers go on.
        if (data & 2) {
            for (channel_t& channel : channels)
                channel.phase = 0;
            for (noise_t& generator : noise)
                generator.phase = 0;
        }
        break;
    default:
        break;
    }
}

uint32_t saa1099_generator_t::envelope_level(envelope_t& envelope)
{
    if (envelope.latch != follow)
        return envelope.latch;
    // Three-bit resolution moves the index back one step, as an unsigned
    // value: the first step lands past the end of the shape.
    uint32_t i = envelope.position >> 24;
    if (envelope.control & 0x10)
        --i;
    // A one-shot shape past its 32 steps is latched at 0 and stays silent until its control
    // register is written again.
    if (i >= 32 && !repeats(envelope.control)) {
        envelope.latch = 0;
        return 0;
    }
    return shapes.level[(envelope.control >> 1) & 7][i % 32];
}

void saa1099_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    // While sound is off, rendering moves nothing on, so phases, noise and envelopes wait where
    // they stand.
    if (!sound_enable || !frames)
        return;
    const float scale = gain / 32768.0f;
    float left[6], right[6];
    for (int k = 0; k < 6; ++k) {
        left[k] = channels[k].left * scale;
        right[k] = channels[k].right * scale;
    }
    for (uint32_t frame = 0; frame < frames; ++frame) {
        float sum_left = 0.0f, sum_right = 0.0f;
        for (int k = 0; k < 6; ++k) {
            channel_t& channel = channels[k];
            channel.phase += channel.step;
            const uint32_t square = (channel.phase >> 23) & 1;
            const uint32_t noise_bit = noise[k / 3].shift & 1;
            uint32_t m;
            // With both enabled, m is 0 while the square is low and otherwise 1 or 2 by the noise
            // bit, and 2 doubles the amplitude: nibble 15 at gain 1 gives 3840 / 32768, about
            // 0.117, or 0.234 doubled.
            if (channel.noise_enable)
                m = channel.frequency_enable ? square << noise_bit : noise_bit;
            else
                m = channel.frequency_enable ? square : 0;
            float l = 0.0f, r = 0.0f;
            if (m) {
                l = left[k] * static_cast<float>(1u << (m - 1));
                r = right[k] * static_cast<float>(1u << (m - 1));
            }
            // Channels 1 and 4 clock the envelopes; channels 2 and 5 wear them.
            if (k == 1 || k == 4) {
                envelope_t& envelope = envelopes[k / 3];
                // Bit 7 enables the envelope, and with bit 5 set the channel does not clock it.
                // One cycle of the channel adds 2^24, which is one envelope step, so a shape lasts
                // 32 cycles.
                if ((envelope.control & 0xA0) == 0x80)
                    envelope.position += channel.step;
            } else if ((k == 2 || k == 5) && (envelopes[k / 3].control & 0x80)) {
                const float level = static_cast<float>(envelope_level(envelopes[k / 3])) / 16.0f;
                l *= level;
                r *= level;
            }
            sum_left += l;
            sum_right += r;
        }
        out[2 * frame] += sum_left;
        out[2 * frame + 1] += sum_right;
        for (noise_t& generator : noise) {
            generator.phase += generator.step;
            while (generator.phase >= period) {
                generator.phase -= period;
                const uint32_t r = generator.shift;
                // Feedback comes from bits 10 and 17; a register of all zeros would stay at zero.
                generator.shift = (r << 1) | (((r >> 10) ^ (r >> 17)) & 1);
            }
        }
    }
}
