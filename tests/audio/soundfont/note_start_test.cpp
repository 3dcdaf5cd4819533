/*
 * Strikes notes on small altered fonts and checks which zones become voices, which preset is
 * chosen and what a new note does to those already sounding. Fonts are changed before
 * loaded_player_t is built, because it turns them into file bytes at once. No audio is rendered
 * except where a note has to be cleared from its channel.
 */
#include <gtest/gtest.h>

#include "audio/soundfont/conversions.h"
#include "tests/audio/soundfont/player_fixture.h"

namespace {

using namespace sf2_test;
using zul::soundfont::internal::cents_to_hz;
using zul::soundfont::internal::note_t;

uint32_t voices_for(const font_t& font, uint8_t key, uint8_t velocity = 100)
{
    loaded_player_t loaded(font);
    loaded.note_on(0, key, velocity);
    // The count is copied out before the player is destroyed.
    return loaded.newest(0).voice_count;
}

TEST(note_start, key_and_velocity_ranges_count_in_first_and_second_place_only)
{
    font_t keyed = sine_font({}, {range(key_range, 60, 72)});
    for (auto [key, voices] : {std::pair{59, 0}, {60, 1}, {72, 1}, {73, 0}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(voices_for(keyed, uint8_t(key)), uint32_t(voices));
    }
    font_t second = sine_font({range(key_range, 0, 127), range(vel_range, 0, 50)});
    EXPECT_EQ(voices_for(second, 60, 51), 0u);
    EXPECT_EQ(voices_for(second, 60, 50), 1u);
    // Generator 17 pushes the velocity range into third place, where it no longer filters:
    // velocity 51 still sounds.
    font_t third = sine_font({range(key_range, 0, 127), {17, 0}, range(vel_range, 0, 50)});
    EXPECT_EQ(voices_for(third, 60, 51), 1u);
}

TEST(note_start, at_most_sixteen_voices_in_zone_order)
{
    font_t font = sine_font();
    item_t& instrument = font.instruments[0];
    for (uint16_t i = 1; i < 20; ++i) {
        instrument.zones.push_back(instrument.zones[0]);
        // The marker i goes in front because the sample generator closes a zone. Zone 0 stays
        // unmarked, so voice 15 must carry 15, and zones 16 to 19 get no voice.
        instrument.zones.back().generators.insert(instrument.zones.back().generators.begin(), {17, i});
    }
    loaded_player_t loaded(font);
    loaded.note_on(0, 60);
    ASSERT_EQ(loaded.newest(0).voice_count, 16u);
    EXPECT_EQ(loaded.voice(0, 15).params.zone_values[17], 15);
}

TEST(note_start, a_bad_sample_index_cancels_the_whole_note)
{
    font_t font = sine_font();
    // The font has one sample, so index 7 does not exist. Zone 0 is sound, yet its voice is
    // dropped as well.
    font.instruments[0].zones.push_back({{{sample_generator, 7}}, {}});
    loaded_player_t loaded(font);
    loaded.note_on(0, 60);
    EXPECT_EQ(loaded.newest(0).voice_count, 0u);
    loaded.render(0, 16);  // still held: the empty note stays until its key-up
    EXPECT_EQ(loaded.channel(0).notes.size(), 1u);
    loaded.note_off(0, 60);
    // The key-up alone does not remove the note; the next render does.
    loaded.render(0, 16);
    EXPECT_TRUE(loaded.channel(0).notes.empty());
}

TEST(note_start, same_key_releases_the_previous_note)
{
    loaded_player_t loaded(sine_font());
    loaded.note_on(0, 60);
    note_t& first = loaded.newest(0);
    loaded.note_on(0, 60);
    // The reference is still good here: the channel holds notes by pointer, and nothing has been
    // rendered that could clear the first one.
    EXPECT_EQ(first.flags, 0);
    EXPECT_EQ(first.voices[0]->held, 0);
    EXPECT_EQ(loaded.newest(0).flags, note_t::held);
}

TEST(note_start, exclusive_class_acts_within_its_preset)
{
    font_t font = sine_font({{57, 1}});
    font.presets[0].zones = {{{{instrument_generator, 0}}, {}}};
    font.presets.push_back({"other", 2, 0, font.presets[0].zones});
    loaded_player_t loaded(font);
    // The three keys differ, so a cut cannot come from the rule that a repeated key releases its
    // predecessor.
    loaded.note_on(0, 42);
    note_t& open = loaded.newest(0);
    loaded.player.dispatch(0xC0, 2, 0);
    loaded.note_on(0, 50);
    EXPECT_EQ(open.voices[0]->held, 1);  // another preset
    loaded.player.dispatch(0xC0, 1, 0);
    loaded.note_on(0, 44);
    EXPECT_EQ(open.voices[0]->held, 0);
    EXPECT_EQ(open.flags, note_t::held);  // only the voices are cut
    EXPECT_EQ(loaded.newest(0).voices[0]->held, 1);
}

TEST(note_start, preset_choice)
{
    font_t font = sine_font();
    font.presets.insert(font.presets.begin(), {"five in bank 3", 5, 3, font.presets[0].zones});
    font.presets.push_back({"five", 5, 0, font.presets[1].zones});
    loaded_player_t loaded(font);
    loaded.player.dispatch(0xC0, 5, 0);
    loaded.note_on(0, 60);
    EXPECT_EQ(loaded.newest(0).preset, &loaded.reader.presets.items[0]);  // any bank
    // Set directly, since a program change on channel 9 is ignored.
    loaded.channel(9).program = 5;
    loaded.note_on(9, 60);
    EXPECT_EQ(loaded.newest(9).preset, &loaded.reader.presets.items[0]);  // no kit 5: the first preset
}

TEST(note_start, root_key_and_sample_addresses)
{
    font_t font = sine_font({{58, 60}});
    loaded_player_t loaded(font);
    loaded.note_on(0, 60);
    // Generator 58 overrides the sample's own root key of 69; key 60 is 6000 cents.
    EXPECT_FLOAT_EQ(loaded.voice(0).root_period, 1.0f / cents_to_hz(6000));

    font_t coarse = sine_font({{4, 1}});
    // One coarse step moves the start by 32768 words, so the sample is lengthened to 40000 to
    // contain it.
    coarse.words.resize(40000);
    coarse.samples[0].end = 40000;
    loaded_player_t moved(coarse);
    moved.note_on(0, 60);
    EXPECT_EQ(moved.voice(0).position, sine_start + 32768.0);
}

} // namespace
