#include "audio/devices/speaker.h"

#include "audio/audio_system.h"
#include "board/system.h"

speaker_generator_t::speaker_generator_t(audio_system_t& owner) : audio_generator_t(&owner, "Speaker")
{
    owner.add_generator(this);
}

speaker_generator_t::~speaker_generator_t() { mixer->remove_generator(this); }

void speaker_generator_t::process_event(uint64_t word, std::vector<uint8_t>&)
{
    enabled = word & data_bit ? 1 : 0;
    const uint32_t divisor = static_cast<uint32_t>(word & 0xFFFF) | (word & divisor_high_bit ? 0x10000 : 0);
    if (!divisor) {
        // Bit 30 set: the data bit alone holds the cone out.
        phase = 0x40000000;
        step = 0;
        return;
    }
    // Divisors below 14 overflow 32 bits; the low bits still alias to a tone
    // above the output rate, which is all such a pitch can be here. The
    // phase carries on, so a pitch change does not restart the wave.
    step = static_cast<uint32_t>(clock_scaled / (uint64_t{divisor} * audio_system_t::output_rate));
}

void speaker_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    if (!enabled || !frames)
        return;
    const float amplitude = gain * 0.25f;
    uint32_t at = phase;
    for (uint32_t k = 0; k < frames; ++k) {
        at += step;
        if (at & 0x40000000) {
            out[2 * k] += amplitude;
            out[2 * k + 1] += amplitude;
        }
    }
    phase = at;
}

speaker_t::speaker_t(system_t& machine) : system(machine), generator(*machine.audio), log(machine.logger("speaker"))
{
}

void speaker_t::set_divisor(uint32_t new_divisor)
{
    if (new_divisor == divisor)
        return;
    divisor = new_divisor;
    queue();
}

void speaker_t::set_control(uint8_t bits)
{
    if (!((control ^ bits) & 3))
        return;
    control = bits & 3;
    queue();
}

void speaker_t::queue()
{
    generator.queue_event(speaker_generator_t::event_word(control & gate_bit ? divisor : 0, control & data_bit));
}
