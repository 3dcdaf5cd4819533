/*
 * Plays eight sampled voices by turning queued events into voice state and mixing that state into
 * the output. key_on packs a note into one event word, process_event unpacks it into a voice, and
 * generate_frames steps through the samples. A loop's end is not kept as a number but written into
 * the voice's sample data as a marker byte, which start_voice places and generate_frames looks
 * for.
 */
#include "audio/rf5c68_generator.h"

#include "audio/audio_system.h"

#include <algorithm>

rf5c68_generator_t::rf5c68_generator_t(audio_system_t& owner) : audio_generator_t(&owner, "RF5C68")
{
    owner.add_generator(this);
}

rf5c68_generator_t::~rf5c68_generator_t() { mixer->remove_generator(this); }

void rf5c68_generator_t::key_on(i386::i386_t& cpu, uint8_t channel, uint32_t linear, uint32_t length,
                                uint16_t loop_start, uint16_t delta, uint16_t loop_length)
{
    // Channel 2, delta 0800h, loop start 0100h and loop length 0040h pack to 400100080021h.
    const uint64_t word = uint64_t{loop_length} << 40 | uint64_t{loop_start} << 24 | uint64_t{delta} << 8 |
                          uint64_t{channel & 0x0Fu} << 4 | ev_key_on;
    queue_event_guest(word, &cpu, linear, length, 0x7FFFFFFFFFFFFFFFull);
}

bool rf5c68_generator_t::is_channel_playing(uint8_t channel)
{
    std::lock_guard guard(lock);
    bool playing = voices[channel & 7].playing;
    // Replays the queued key events in order, so the last one for the channel decides: a key off
    // followed by a key on reads as playing.
    for (const audio_event_t& event : events) {
        if (audio_event_t::is_control(event.word) || ((event.word >> 4) & 0x0F) != channel)
            continue;
        const uint8_t type = event.word & 0x0F;
        if (type == ev_key_on)
            playing = true;
        else if (type == ev_key_off)
            playing = false;
    }
    return playing;
}

uint32_t rf5c68_generator_t::step_of(uint16_t delta)
{
    // 0800h x 32 is 10000h, one whole sample in 16.16, before scaling to the output rate. The
    // product needs 64 bits: delta FFFFh takes it to about 4.4e10.
    return static_cast<uint32_t>(uint64_t{delta} * 32 * chip_rate / audio_system_t::output_rate);
}

void rf5c68_generator_t::process_event(uint64_t word, std::vector<uint8_t>& payload)
{
    voice_t& voice = voices[(word >> 4) & 7];
    switch (word & 0x0F) {
    case ev_key_on: start_voice(voice, word, payload); break;
    case ev_key_off: voice.playing = 0; break;
    // Volume and pan outlast the note, as start_voice leaves them alone.
    case ev_volume: voice.volume = static_cast<uint8_t>(word >> 8); break;
    case ev_pan: voice.pan = static_cast<uint8_t>(word >> 8); break;
    }
}

void rf5c68_generator_t::start_voice(voice_t& voice, uint64_t word, const std::vector<uint8_t>& payload)
{
    voice.playing = 1;
    voice.position = 0;
    voice.loop_start = static_cast<uint16_t>(word >> 24);
    voice.step = step_of(static_cast<uint16_t>(word >> 8));
    const uint32_t loop_length = static_cast<uint16_t>(word >> 40);
    const uint64_t loop_end = uint64_t{voice.loop_start} + loop_length;
    // A loop reaching past the payload is ignored and the note plays once. Otherwise the extra
    // byte keeps the marker in range: for 100 bytes, start 60 and length 40 put it at index 100,
    // while length 20 puts it over byte 80.
    const bool loops = loop_length && payload.size() >= loop_end;
    // A guest byte of FFh would read as the marker: the chip's data never
    // holds one, so it plays as the loudest positive value below.
    voice.samples.resize(payload.size() + (loops ? 1 : 0));
    std::transform(payload.begin(), payload.end(), voice.samples.begin(),
                   [](uint8_t b) { return std::min<uint8_t>(b, loop_marker - 1); });
    if (loops) {
        voice.samples.back() = 0;
        voice.samples[loop_end] = loop_marker;
    }
}

void rf5c68_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    // The mixer renders outside the lock; `is_channel_playing` reads the
    // flags this clears from the emulation thread.
    std::lock_guard guard(lock);
    for (voice_t& voice : voices) {
        if (!voice.playing)
            continue;
        // Sample 7Fh at volume 255 and pan nibble 15 comes to 127 x 15 x 255 / 2^20, about 0.46 in
        // size at gain 1.
        const float scale = voice.volume * gain / float(1 << 20);
        const float left = float(voice.pan & 0x0F) * scale;
        const float right = float(voice.pan >> 4) * scale;
        const size_t length = voice.samples.size();
        uint32_t position = voice.position;
        uint32_t fraction = voice.fraction;
        for (uint32_t k = 0; k < frames; ++k) {
            if (position >= length) {
                voice.playing = 0;
                break;
            }
            uint8_t b = voice.samples[position];
            // Only looped notes hold a marker, and there loop_start lies below loop_end, so the
            // byte read instead is inside the data and not a marker itself.
            if (b == loop_marker) {
                position = voice.loop_start;
                b = voice.samples[position];
            }
            // Fraction C000h plus step 18000h is 24000h: two samples on, with 4000h kept.
            fraction += voice.step;
            position += fraction >> 16;
            fraction &= 0xFFFF;
            // 85h gives +5 and 05h gives -5; 80h and 00h are both silence.
            const float value = float(b & 0x7F) * (b & 0x80 ? 1.0f : -1.0f);
            out[2 * k] += value * left;
            out[2 * k + 1] += value * right;
        }
        voice.position = position;
        voice.fraction = fraction;
    }
}
