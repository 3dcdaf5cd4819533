/*
 * Turns MIDI channel messages into register writes on two OPL2 chips. The 18 chip channels are
 * voice records that sit in either free_voices or active_voices: note_on moves one across,
 * note_off and all_notes_off move it back. A starting note gets its patch, then its levels, then
 * its pitch with the key bit, so the sound is complete when the key goes on. Later controller and
 * bend messages rewrite the registers of voices still held.
 */
#include "audio/midi_backend_opl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

midi_opl_backend_t::midi_opl_backend_t(system_t* machine, bool mt32, const chip_factory_t& make_chip)
    : midi_backend_t(machine, mt32 ? mode_mt32_on_gm : mode_gm)
{
    const char* names[2] = {"MIDI OPL 0", "MIDI OPL 1"};
    for (int i = 0; i < 2; ++i) {
        chips[i].generator = make_chip(chip_clock, names[i]);
        chips[i].generator->write(0x01, 0x20);  // waveform select enable
        chips[i].generator->write(0xBD, 0xC0);  // deep tremolo and vibrato, no rhythm
    }
    for (uint8_t chip = 0; chip < 2; ++chip) {
        for (uint8_t c = 0; c < 9; ++c) {
            voice_t voice;
            voice.chip = chip;
            voice.opl_channel = c;
            // Operator offsets run in groups of three channels with a gap between groups: channel
            // 4 gives 4 % 3 + 8 * 1 = 9 for the modulator and 12 for the carrier.
            voice.modulator = uint8_t(c % 3 + 8 * (c / 3));
            voice.carrier = uint8_t(voice.modulator + 3);
            free_voices.push_back(voice);
        }
    }
    name = "oplmidi";
}

void midi_opl_backend_t::generate(float* out, uint32_t frames, float gain)
{
    chips[0].generator->generate(out, frames, gain);
    chips[1].generator->generate(out, frames, gain);
}

void midi_opl_backend_t::write(const voice_t& voice, uint8_t reg, uint8_t value)
{
    chips[voice.chip].generator->write(reg, value);
}

void midi_opl_backend_t::message(uint32_t word, std::vector<uint8_t>& payload)
{
    // A payload means a system exclusive message, which has no effect on this synthesiser.
    if (!payload.empty())
        return;
    const uint8_t status = uint8_t(word);
    const uint8_t channel = status & 0x0F;
    const uint8_t data1 = uint8_t(word >> 8);
    const uint8_t data2 = uint8_t(word >> 16);
    switch (status >> 4) {
    case 0x8: note_off(channel, data1); break;
    case 0x9:
        if (data2 == 0)
            note_off(channel, data1);
        else
            note_on(channel, data1, data2);
        break;
    case 0xB: control_change(channel, data1, data2); break;
    // Held notes keep their patch, as the program is read when a note starts.
    case 0xC: channels[channel].program = data1; break;
    case 0xE: {
        // The centre is 8192: data bytes 00h and 40h give 40h << 7.
        const uint16_t bend = uint16_t((data2 & 0x7F) << 7 | (data1 & 0x7F));
        if (bend == channels[channel].bend)
            break;
        channels[channel].bend = bend;
        // Register B0h holds pitch and key bit together, so the key bit must be set again or the
        // bend would release the note.
        for (voice_t& voice : active_voices)
            if (voice.midi_channel == channel)
                retune(voice, true);
        break;
    }
    default: break;
    }
}

void midi_opl_backend_t::control_change(uint8_t channel, uint8_t controller, uint8_t value)
{
    // Data entry counts only while RPN 0 is selected, which is also the initial state. Selecting
    // 7Fh/7Fh makes rpn 16383 and so closes it.
    const bool rpn_zero = !nrpn_selected && rpn == 0;
    switch (controller) {
    case 6:
        // The coarse byte counts semitones and keeps the fine part: 12 gives 12 * 128 = 1536. The
        // cap of 4096 is 32 semitones.
        if (rpn_zero)
            bend_range = uint16_t(std::min((bend_range & 0x7F) + value * 128, 4096));
        break;
    case 38:
        if (rpn_zero)
            bend_range = uint16_t((bend_range & ~0x7F) + value);
        break;
    case 7:
    case 11: {
        uint8_t& level = controller == 7 ? channels[channel].volume : channels[channel].expression;
        if (level == value)
            break;
        level = value;
        // Voices of other channels just get their old levels again, since update_levels looks up
        // each voice's own channel.
        for (const voice_t& voice : active_voices)
            update_levels(voice);
        break;
    }
    case 64:
        if (value >= 64)
            std::fputs("OPLMIDI: Sustain\n", stderr);
        break;
    case 66:
        if (value >= 64)
            std::fputs("OPLMIDI: Sostenuto\n", stderr);
        break;
    case 98: nrpn_selected = 1; nrpn = uint16_t((nrpn & ~0x7F) | value); break;
    case 99: nrpn_selected = 1; nrpn = uint16_t((nrpn & 0x7F) | value << 7); break;
    case 100: nrpn_selected = 0; rpn = uint16_t((rpn & ~0x7F) | value); break;
    case 101: nrpn_selected = 0; rpn = uint16_t((rpn & 0x7F) | value << 7); break;
    case 120: all_notes_off(true); break;
    case 123: case 124: case 125: case 126: case 127: all_notes_off(false); break;
    default: break;
    }
}

// The frequency word ends at bit 12, so its high byte leaves key bit 20h clear. Block and F-number
// are written unchanged, so the note fades out at its own pitch.
void midi_opl_backend_t::key_off(const voice_t& voice)
{
    write(voice, uint8_t(0xB0 + voice.opl_channel), uint8_t(voice.frequency >> 8));
}

void midi_opl_backend_t::note_on(uint8_t channel, uint8_t key, uint8_t velocity)
{
    voice_t voice;
    if (!free_voices.empty()) {
        voice = free_voices.front();
        free_voices.pop_front();
    } else {
        // Both lists together hold 18 voices, so an empty free list means a held note exists. The
        // oldest one gives way, and its key goes off first because an attack starts when the key
        // bit rises.
        voice = active_voices.front();
        active_voices.pop_front();
        key_off(voice);
        std::fputs("OPLMIDI: Stole live note\n", stderr);
    }
    voice.midi_channel = channel;
    voice.key = key;
    voice.velocity = velocity;

    // Percussion patches follow the melodic ones and are picked by key: key 36 on the drum channel
    // gives entry 164.
    const uint8_t entry = channel == drum_channel ? uint8_t(128 + (key & 0x7F)) : channels[channel].program;
    uint8_t& loaded = chips[voice.chip].loaded_patch[voice.opl_channel];
    // A channel that already holds the patch skips these writes. The 40h level registers are
    // absent here because update_levels sets them for each note.
    if (loaded != entry) {
        const uint8_t* patch = gm_bank[entry];
        write(voice, uint8_t(0x20 + voice.modulator), patch[0]);
        write(voice, uint8_t(0x60 + voice.modulator), patch[2]);
        write(voice, uint8_t(0x80 + voice.modulator), patch[3]);
        write(voice, uint8_t(0xE0 + voice.modulator), patch[4]);
        write(voice, uint8_t(0x20 + voice.carrier), patch[5]);
        write(voice, uint8_t(0x60 + voice.carrier), patch[7]);
        write(voice, uint8_t(0x80 + voice.carrier), patch[8]);
        write(voice, uint8_t(0xE0 + voice.carrier), patch[9]);
        write(voice, uint8_t(0xC0 + voice.opl_channel), patch[10] & 0x0F);
        loaded = entry;
    }
    // Stored before tuning, because retune records the frequency in the voice it is given and
    // key_off later needs it from the list.
    active_voices.push_back(voice);
    update_levels(active_voices.back());
    retune(active_voices.back(), true);
}

void midi_opl_backend_t::note_off(uint8_t channel, uint8_t key)
{
    // Finds the oldest match. A key struck twice holds two voices, and each note-off releases one.
    auto it = std::find_if(active_voices.begin(), active_voices.end(),
                           [&](const voice_t& v) { return v.midi_channel == channel && v.key == key; });
    if (it == active_voices.end())
        return;
    const voice_t voice = *it;
    active_voices.erase(it);
    key_off(voice);
    free_voices.push_back(voice);
}

void midi_opl_backend_t::update_levels(const voice_t& voice)
{
    const channel_t& channel = channels[voice.midi_channel];
    // The factor is about 1 / 127^3, so full velocity, volume and expression give about 1. With
    // volume 64 and the others at 127, x is 0.504 and the attenuation 15.87, cut to 15 steps of
    // 0.75 dB.
    const float x = float(voice.velocity) * float(channel.volume) * float(channel.expression) * 4.881899e-7f;
    float attenuation = std::log(x) / std::log(10.0f) * 40.0f * (-4.0f / 3.0f);
    attenuation = std::clamp(attenuation, 0.0f, 63.0f);  // log(0) = -inf gives 63
    const int att = int(attenuation);
    const uint8_t* patch = gm_bank[chips[voice.chip].loaded_patch[voice.opl_channel]];
    // The top two bits are key scaling and stay as they are; the limit of 63 keeps the sum from
    // carrying into them.
    auto scaled = [att](uint8_t level) { return uint8_t((level & 0xC0) | std::min((level & 0x3F) + att, 63)); };
    // With the connection bit set both operators are heard, so both are attenuated. Otherwise the
    // modulator's level shapes the timbre and keeps the bank's value.
    write(voice, uint8_t(0x40 + voice.modulator), (patch[10] & 1) ? scaled(patch[1]) : patch[1]);
    write(voice, uint8_t(0x40 + voice.carrier), scaled(patch[6]));
}

void midi_opl_backend_t::all_notes_off(bool sound_off)
{
    while (!active_voices.empty()) {
        voice_t voice = active_voices.front();
        active_voices.pop_front();
        // Zero velocity gives the full attenuation of 63, which silences the release that would
        // otherwise ring on after the key-off.
        if (sound_off) {
            voice.velocity = 0;
            update_levels(voice);
        }
        key_off(voice);
        free_voices.push_back(voice);
    }
}

void midi_opl_backend_t::retune(voice_t& voice, bool key_on)
{
    // The default range of 256 with the bend at its top of 16383 adds just under 2 semitones.
    const float note = float(voice.key) +
                       float(bend_range) * (float(channels[voice.midi_channel].bend) - 8192.0f) / 1048576.0f;
    const float frequency = 440.0f * std::exp2((note - 69.0f) / 12.0f);
    // Adding 6 puts the block change at F sharp, which keeps the F-number below 1024 through block
    // 7. Key 69 gives n = 75, block 4 and F-number 579, so the word is 4675 (1243h): A0h gets 43h
    // and B0h gets 32h with the key on. Unbent keys from 115 up reach the clamp at 1023.
    const int n = int(note + 6.0f);
    const int block = n < 24 ? 0 : std::min(n / 12, 9) - 2;
    float fnumber = std::exp2(float(20 - block)) * frequency / chip_rate;
    const int number = int(std::clamp(fnumber, 0.0f, 1023.0f));
    voice.frequency = uint16_t(block * 1024 + number);
    write(voice, uint8_t(0xA0 + voice.opl_channel), uint8_t(number & 0xFF));
    write(voice, uint8_t(0xB0 + voice.opl_channel), uint8_t((voice.frequency >> 8) | (key_on ? 0x20 : 0)));
}
