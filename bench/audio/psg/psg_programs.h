#pragma once

// What the square-wave benchmarks play, as a game's music driver plays it:
// a speaker tone, three Tandy tones with white noise, and every channel,
// noise generator and envelope of an SAA1099; between buffers, a note change
// on each device.

#include "audio/saa1099.h"
#include "audio/devices/speaker.h"
#include "audio/devices/tandy_sound.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace psg_programs {

inline void play_tone(speaker_generator_t& speaker)
{
    speaker.queue_event(speaker_generator_t::event_word(1193, true));
}

inline void play_chord(tandy_generator_t& tandy)
{
    for (uint8_t b : {0x90, 0x81, 0x11, 0xB2, 0xA7, 0x0C, 0xD4, 0xCD, 0x05, 0xF0, 0xE4})
        tandy.queue_event(b);
}

inline void play_everything(saa1099_generator_t& chip)
{
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x1C, 0x01}, {0x00, 0xFF}, {0x01, 0xEE}, {0x02, 0xDD}, {0x03, 0xCC}, {0x04, 0xBB}, {0x05, 0xAA},
        {0x08, 0x10}, {0x09, 0x40}, {0x0A, 0x80}, {0x0B, 0xC0}, {0x0C, 0xE0}, {0x0D, 0xF0}, {0x10, 0x32},
        {0x11, 0x43}, {0x12, 0x54}, {0x14, 0x3F}, {0x15, 0x2D}, {0x16, 0x31}, {0x18, 0x8A}, {0x19, 0x86}};
    for (auto [reg, data] : writes)
        chip.queue_event(saa1099_generator_t::event_word(reg, data));
}

inline void change_notes(speaker_generator_t& speaker, tandy_generator_t& tandy, saa1099_generator_t& chip0,
                         saa1099_generator_t& chip1, uint8_t note)
{
    speaker.queue_event(speaker_generator_t::event_word(1000u + note, true));
    tandy.queue_event(0x80 | (note & 0x0F));
    chip0.queue_event(saa1099_generator_t::event_word(0x08, note));
    chip1.queue_event(saa1099_generator_t::event_word(0x0B, note));
}

} // namespace psg_programs
