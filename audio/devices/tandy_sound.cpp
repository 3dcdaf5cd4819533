/*
 * Turns bytes written to the sound port into three square waves and a noise channel. A port write
 * only queues its byte as an event; process_event later decodes it into volumes, dividers and
 * phase steps, from which generate_frames makes the sound. The noise channel can borrow tone 2's
 * step, so writes to either of the two keep them equal.
 */
#include "audio/devices/tandy_sound.h"

#include "audio/audio_system.h"
#include "cpu/i386.h"
#include "board/system.h"

tandy_generator_t::tandy_generator_t(audio_system_t& owner) : audio_generator_t(&owner, "Tandy")
{
    owner.add_generator(this);
}

tandy_generator_t::~tandy_generator_t() { mixer->remove_generator(this); }

// `divider` must not be 0. 254 gives 111,860 / 254 = 440 Hz; 1 gives about 2.54 periods a frame,
// some 681 million units, which still fits 32 bits.
uint32_t tandy_generator_t::step_of(uint32_t divider)
{
    return static_cast<uint32_t>((divided_clock << 28) / (uint64_t{divider} * audio_system_t::output_rate));
}

// Latch byte 1rrrdddd: register r (channel r / 2, odd r attenuation), data
// bits 3-0. Data byte 0-dddddd: the high six bits of the latched tone.
void tandy_generator_t::process_event(uint64_t word, std::vector<uint8_t>&)
{
    const uint8_t value = static_cast<uint8_t>(word);
    const bool latch = value & 0x80;
    if (!latch) {
        // Data bytes after a noise latch have nothing to change.
        if (latched < 3)
            write_tone(latched, value, false);
        return;
    }
    const uint8_t reg = (value >> 4) & 7;
    if (reg & 1)
        // Attenuation leaves the latch alone: a data byte that follows still
        // goes to the tone latched before.
        channels[reg >> 1].volume = attenuation[value & 0x0F];
    else if (reg == 6)
        write_noise(value);
    else
        write_tone(reg >> 1, value, true);
}

void tandy_generator_t::write_tone(uint8_t channel, uint8_t value, bool latch)
{
    latched = channel;
    channel_t& tone = channels[channel];
    // The bytes 8Eh, 0Fh set tone 0 to 0FEh, or 254: the first replaces the low four bits, the
    // second the high six. Each renews the step at once, so the tone may pass through a mixed
    // divider in between.
    if (latch)
        tone.divider = static_cast<uint16_t>((tone.divider & 0x3F0) | (value & 0x0F));
    else
        tone.divider = static_cast<uint16_t>((tone.divider & 0x00F) | (value & 0x3F) << 4);
    tone.step = step_of(tone.divider ? tone.divider : 1024);
    if (channel == 2 && (noise_control & 3) == 3)
        channels[3].step = tone.step;
}

void tandy_generator_t::write_noise(uint8_t value)
{
    // Makes process_event ignore data bytes until the next tone latch.
    latched = 3;
    // Only a change of noise type restarts the register.
    if ((value ^ noise_control) & 4)
        noise_register = noise_seed;
    noise_control = value & 7;
    const uint8_t rate = value & 3;
    channels[3].step = rate == 3 ? channels[2].step : step_of(16u << rate);
}

void tandy_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    const float scale = gain / 32768.0f;
    float level[4];
    for (int k = 0; k < 4; ++k)
        level[k] = channels[k].volume * scale;
    channel_t& noise = channels[3];
    const bool white = noise_control & 4;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k) {
            channel_t& tone = channels[k];
            tone.phase += tone.step;
            if (tone.phase & (period >> 1))
                sum += level[k];
        }
        noise.phase += noise.step;
        // Following tone 2 at divider 1 or 2, the noise can shift more than once a frame. The tone
        // phases need no reduction: 2^32 is exactly 16 periods, so their wrap is seamless.
        while (noise.phase >= period) {
            noise.phase -= period;
            const uint16_t r = noise_register;
            // Periodic noise rotates the 15 bits, so the single seed bit comes out once in 15
            // shifts. White noise feeds back a 1 when bits 0 and 4 agree.
            const uint16_t feedback = white ? !((r ^ (r >> 4)) & 1) : r & 1;
            noise_register = static_cast<uint16_t>((r >> 1) | feedback << 14);
        }
        if (noise_register & 1)
            sum += level[3];
        out[2 * frame] -= sum;
        out[2 * frame + 1] -= sum;
    }
}

tandysound_t::tandysound_t(system_t& machine) : generator(*machine.audio) {}

void tandysound_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* port = cpu.alloc_handler();
    port->owner = this;
    port->set_write8_all<tandysound_t, &tandysound_t::write_register>();
    cpu.map_io(0xC0, 8, port);
}

void tandysound_t::write_register(uint32_t, uint8_t value) { generator.queue_event(value); }
