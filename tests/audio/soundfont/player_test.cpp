/*
 * Sends MIDI messages to a loaded player and inspects the channel, note and voice state they leave
 * behind. It covers program and controller handling, NRPN and RPN entry, the two pedals and the
 * recycling of notes. Most effects show as soon as the message is dispatched; a note that has
 * faded out returns to the pool only through rendering.
 */
#include "audio/soundfont/player.h"

#include <gtest/gtest.h>

#include "tests/audio/soundfont/player_fixture.h"

namespace {

using namespace sf2_test;
using zul::soundfont::internal::note_t;

TEST(player, channels_start_on_program_one_and_channel_nine_is_the_kit)
{
    loaded_player_t font(sine_font());
    EXPECT_EQ(font.channel(0).program, 1);
    EXPECT_EQ(font.channel(15).program, 1);
    EXPECT_EQ(font.channel(9).program, 0);
    EXPECT_EQ(font.channel(9).bank, 128);

    // Channel 9 keeps its kit whatever program is asked for.
    font.player.dispatch(0xC9, 5, 0);
    EXPECT_EQ(font.channel(9).program, 0);
    font.note_on(0, 69);
    EXPECT_EQ(font.newest(0).preset, &font.reader.presets.items[0]);
    font.note_on(9, 69);
    EXPECT_EQ(font.newest(9).preset, &font.reader.presets.items[1]);

    // The pitch wheel's centre is where construction leaves it.
    font.player.dispatch(0xE0, 0x00, 0x40);
    // The wheel's second data byte is kept at index 14 and its first at 46, 32 places higher.
    EXPECT_EQ(font.channel(0).controllers[14], 64);
    EXPECT_EQ(font.channel(0).controllers[46], 0);
}

TEST(player, nrpn_numbers_and_data_entry)
{
    struct case_t {
        std::vector<uint8_t> lsb_values;
        uint16_t generator;
    };
    // The values 100, 101 and 102 add 100, 1000 and 10000 to the number, and a value below 100
    // completes it: 101, 100, 7 is 1000 + 100 + 7. The next value after that starts again, so a
    // following 3 gives 3, not 1110.
    const case_t cases[] = {
        {{8}, 8},
        {{101, 100}, 1100},
        {{101, 100, 7}, 1107},
        {{101, 100, 7, 3}, 3},
        {{100, 5}, 105},
        {{102, 102}, 20000},
        {{120}, 0},
    };
    for (const case_t& test : cases) {
        loaded_player_t font(sine_font());
        font.control(0, 99, 120);
        for (uint8_t value : test.lsb_values)
            font.control(0, 98, value);
        EXPECT_EQ(font.channel(0).nrpn_generator, test.generator);
    }

    loaded_player_t font(sine_font());
    font.note_on(0, 69);
    font.control(0, 99, 120);
    font.control(0, 98, 8);
    font.control(0, 38, 0);
    font.control(0, 6, 72);
    // The two halves join as 72 x 128 + 0 = 9216, and taking away the centre of 8192 leaves 1024.
    // The voice was struck beforehand, so the change reaches notes already sounding.
    EXPECT_EQ(font.voice(0).params.nrpn_values[8], 1024);

    // Generator 105 is past the table: data entry changes nothing.
    font.control(0, 99, 120);
    font.control(0, 98, 100);
    font.control(0, 98, 5);
    font.control(0, 6, 10);
    EXPECT_EQ(font.voice(0).params.nrpn_values[8], 1024);
    // A number that lost its hundred would have written here.
    EXPECT_EQ(font.voice(0).params.nrpn_values[5], 0);
}

TEST(player, rpn_zero_sets_the_pitch_wheel_sensitivity)
{
    loaded_player_t font(sine_font());
    font.control(0, 101, 0);
    font.control(0, 100, 1);
    font.control(0, 6, 7);
    // RPN 1 is selected, so the 7 is not taken as a sensitivity and the initial 2 stands.
    EXPECT_EQ(font.channel(0).controllers[16], 2);
    font.control(0, 100, 0);
    font.control(0, 6, 12);
    EXPECT_EQ(font.channel(0).controllers[16], 12);
    font.note_on(0, 69);
    EXPECT_EQ(font.voice(0).controllers[16], 12);
}

TEST(player, sustain_and_sostenuto)
{
    {
        SCOPED_TRACE("sustain holds a note past its key-up");
        loaded_player_t font(sine_font());
        font.note_on(0, 60);
        note_t& note = font.newest(0);
        font.control(0, 64, 127);
        font.note_off(0, 60);
        // The pedal latched the note while its key was down. The key-up then only marks the
        // release as pending, and held stays set until the pedal rises.
        EXPECT_EQ(note.flags, note_t::held | note_t::release_pending | note_t::sustain_latch);
        EXPECT_EQ(note.voices[0]->held, 1);
        font.note_on(0, 62);  // struck while the pedal is down: not latched
        note_t& late = font.newest(0);
        font.note_off(0, 62);
        EXPECT_EQ(late.flags, 0);
        font.control(0, 64, 0);
        EXPECT_EQ(note.flags, 0);
        EXPECT_EQ(note.voices[0]->held, 0);
    }
    {
        SCOPED_TRACE("sostenuto up releases a note whose key is still down");
        loaded_player_t font(sine_font());
        font.note_on(0, 60);
        note_t& note = font.newest(0);
        font.control(0, 66, 127);
        EXPECT_EQ(note.flags, note_t::held | note_t::sostenuto_latch);
        // No key-up has been sent, yet lifting the pedal ends the note.
        font.control(0, 66, 0);
        EXPECT_EQ(note.flags, 0);
        EXPECT_EQ(note.voices[0]->held, 0);
    }
    {
        SCOPED_TRACE("sostenuto up under sustain leaves the note pending");
        loaded_player_t font(sine_font());
        font.note_on(0, 60);
        note_t& note = font.newest(0);
        font.control(0, 66, 127);
        font.control(0, 64, 127);
        font.control(0, 66, 0);
        // Lifting sostenuto counts as the release although the key is still down. The sustain
        // latch holds it back, so lifting sustain then ends the note without a note off.
        EXPECT_EQ(note.flags, note_t::held | note_t::release_pending | note_t::sustain_latch);
        font.control(0, 64, 0);
        EXPECT_EQ(note.flags, 0);
    }
}

TEST(player, note_off_finds_only_held_keys)
{
    loaded_player_t font(sine_font());
    font.note_on(0, 60);
    note_t& note = font.newest(0);
    // A key with no note leaves the others alone.
    font.note_off(0, 61);
    EXPECT_EQ(note.flags, note_t::held);
    font.player.dispatch(0x90, 60, 0);  // velocity 0 is a note off
    EXPECT_EQ(note.flags, 0);
    EXPECT_EQ(note.voices[0]->held, 0);
}

TEST(player, all_sound_off_returns_notes_and_reuses_the_oldest_first)
{
    loaded_player_t font(sine_font());
    font.note_on(0, 60);
    note_t* oldest = &font.newest(0);
    font.note_on(0, 62);
    font.note_on(0, 64);
    // Empties the channel at once, without the release or render that a note off would need.
    font.control(0, 120, 0);
    EXPECT_TRUE(font.channel(0).notes.empty());
    EXPECT_EQ(font.player.free_notes.size(), 3u);
    font.note_on(0, 67);
    // Comparing addresses shows that the same object is used again; the store still holding three
    // shows that no fourth was made.
    EXPECT_EQ(&font.newest(0), oldest);
    EXPECT_EQ(font.player.note_store.size(), 3u);
}

TEST(player, controllers_are_stored_and_reach_the_voices)
{
    loaded_player_t font(sine_font());
    font.note_on(0, 69, 127);
    // Velocity 127 is needed for this zero, since a softer note already adds attenuation.
    EXPECT_EQ(font.voice(0).params.modulator_values[48], 0);
    font.control(0, 7, 100);
    // MIDI controllers are stored from index 128 up, so volume, number 7, is at 135.
    EXPECT_EQ(font.channel(0).controllers[135], 100);
    EXPECT_EQ(font.voice(0).controllers[135], 100);
    EXPECT_GT(font.voice(0).params.modulator_values[48], 0);

    font.control(0, 121, 5);  // reset all controllers resets nothing
    EXPECT_EQ(font.channel(0).controllers[128 + 121], 5);
    EXPECT_EQ(font.channel(0).controllers[135], 100);
}

TEST(player, refresh_picks_the_render_routine_again)
{
    using zul::soundfont::internal::interpolation_type_t;
    using zul::soundfont::internal::player_instrument_t;
    constexpr auto cubic = interpolation_type_t::cubic_bspline;
    loaded_player_t font(sine_font());
    font.note_on(0, 69);
    // The inner parentheses keep the macro from splitting its arguments at the template's commas.
    EXPECT_EQ(font.voice(0).generate, (&player_instrument_t::generate_internal<true, true, cubic, false>));
    font.control(0, 1, 127);  // the modulation wheel drives the vibrato depth
    // The default depth of 50 cents x 127/128 is 49.6, cut to 49.
    EXPECT_EQ(font.voice(0).params.modulator_values[6], 49);
    // The second template argument turns false once the vibrato has a depth, so a routine picked
    // at note-on has to be replaced when a controller moves.
    EXPECT_EQ(font.voice(0).generate, (&player_instrument_t::generate_internal<true, false, cubic, false>));
}

TEST(player, finished_notes_return_to_the_pool)
{
    // -12000 timecents is a release of 1/1024 s, about 22 frames at 22050 Hz, which the 256 frames
    // after the key-up easily cover.
    loaded_player_t font(sine_font({{38, uint16_t(-12000)}}));
    font.note_on(0, 69);
    // Gets the note sounding first, so that there is a level to release from.
    font.render(0, 64);
    font.note_off(0, 69);
    font.render(0, 256);
    EXPECT_TRUE(font.channel(0).notes.empty());
    EXPECT_EQ(font.player.free_notes.size(), 1u);
}

} // namespace
