/*
 * Feeds the machine's sound to SDL and applies the volume levels, which run from 0 to 10.
 * open_audio registers audio_callback, which SDL runs on its own audio thread; it pulls samples
 * from the running machine or repeats the last level. On the menu side, step_volume moves a
 * slider, stores its level and has apply_volumes hand the gains to whichever sound devices the
 * machine has.
 */
#include "audio/audio_system.h"
#include "audio/devices/midi.h"
#include "dos/cdrom.h"
#include "host/os_interface_sdl_base.h"
#include "lib/host_memory_error.h"
#include "lib/utf.h"
#include "board/system.h"

#include <bit>
#include <cmath>
#include <cstdio>

void os_interface_sdl_base_t::open_audio()
{
    SDL_AudioSpec desired{};
    desired.freq = 44100;
    desired.format = AUDIO_F32LSB;
    desired.channels = 2;
    // Two float samples make a frame, so a buffer of 1024 frames at 44100 Hz lasts about 23 ms.
    desired.samples = 1024;
    desired.callback = audio_callback;
    desired.userdata = this;
    audio_spec = {};
    audio_device = sdl.open_audio_device(desired, audio_spec);
    if (audio_spec.freq != desired.freq)
        std::fprintf(stderr, "Output frequency we got is %d\n", audio_spec.freq);
    if (audio_spec.channels != desired.channels)
        std::fprintf(stderr, "Output channels we got is %d\n", audio_spec.channels);
    if (audio_spec.format != desired.format)
        std::fprintf(stderr, "Output format we got is %d\n", audio_spec.format);
    // SDL opens a device paused, so the callback does not run until this call.
    if (audio_device)
        sdl.pause_audio_device(audio_device, false);
}

void os_interface_sdl_base_t::audio_callback(void* userdata, uint8_t* stream, int length)
{
    auto& host = *static_cast<os_interface_sdl_base_t*>(userdata);
    // audio_spec is cleared before the device is opened, and the fallback keeps a zero channel
    // count out of the division below. The length is in bytes and a float takes four, so 8192
    // bytes in stereo are 1024 frames.
    const uint32_t channels = host.audio_spec.channels ? host.audio_spec.channels : 2;
    const uint32_t frames = static_cast<uint32_t>(length) / (channels * 4);
    float* samples = reinterpret_cast<float*>(stream);
    system_t* machine = host.system.load();
    if (!host.paused.load() && machine && machine->state.load() == 0 && machine->audio) {
        // Nothing may leave the audio library's thread: a failure (a host
        // allocation refused) ends the game with its text, and the output
        // holds its level meanwhile.
        try {
            machine->audio->pull(samples, frames);
            // The final frame becomes the level to hold later. With zero frames the unsigned index
            // would wrap around.
            if (frames > 0) {
                host.last_sample_left = samples[2 * (frames - 1)];
                host.last_sample_right = samples[2 * (frames - 1) + 1];
            }
            return;
        } catch (const std::exception& failure) {
            host.set_error_text(zul::failure_text(failure));
            machine->request_stop(2);
        }
    }
    // Holding the last level avoids a click when the game pauses or stops.
    for (uint32_t i = 0; i < frames; ++i) {
        samples[2 * i] = host.last_sample_left;
        samples[2 * i + 1] = host.last_sample_right;
    }
}

// Each step is a factor of 10^0.2, or 4 dB: level 10 gives 1, level 5 gives 0.1 and level 1 about
// 0.016. Level 0 needs its own case, because the formula would give 0.01 instead of silence.
float os_interface_sdl_base_t::volume_gain(uint32_t level)
{
    if (level == 0)
        return 0.0f;
    if (level >= 10)
        return 1.0f;
    float exponent = static_cast<float>(10 - level) / 10.0f * -2.0f;
    return std::pow(10.0f, exponent);
}

void os_interface_sdl_base_t::apply_volumes()
{
    system_t* machine = system.load();
    if (!machine)
        return;
    if (machine->audio)
        machine->audio->master_volume = volume_gain(master_volume);
    if (machine->midi) {
        // The gain travels as raw float bits in bits 8 to 39 of the event, so it is widened to 64
        // bits before the shift. A gain of 1.0 is 3F800000h and makes the event FFFFFF3F80000001h.
        uint64_t gain_bits = std::bit_cast<uint32_t>(volume_gain(midi_volume));
        machine->midi->generator.queue_event(0xFFFFFF0000000000ull | gain_bits << 8 | 1);
    }
    if (machine->cdrom)
        machine->cdrom->set_cdda_volume(volume_gain(cdda_volume));
}

void os_interface_sdl_base_t::step_volume(ui_menu_item_t& slider, int delta, bool wrap)
{
    const char* mark = slider.mark.text.c_str();
    const uint32_t glyph = zul::decode_utf8(mark);
    // The current level is read back from the slider's glyph. Any other mark counts as -1, so one
    // step up from it lands on 0.
    int level = glyph >= 0xE801 && glyph <= 0xE80B ? static_cast<int>(glyph - 0xE801) : -1;
    level += delta;
    // With wrap, a step up from 10 goes to 0 and a step down from 0 goes to 10; without it the
    // level stays at the end.
    if (level < 0)
        level = wrap ? 10 : 0;
    else if (level > 10)
        level = wrap ? 0 : 10;
    zul::string_t<char> text;
    zul::append_utf8(text, 0xE801 + static_cast<uint32_t>(level));
    slider.set_shortcut(text.c_str());
    const uint32_t stored = static_cast<uint32_t>(level);
    switch (slider.id) {
    case 4219: master_volume = stored; break;
    case 4220: midi_volume = stored; break;
    case 4221: cdda_volume = stored; break;
    default: break;
    }
    apply_volumes();
    save_window_settings();
}
