/*
 * Tests which SoundFont the back end picks, which mode it derives from the preset names, and how
 * it turns messages and render requests into notes and samples. Fonts are built in memory, written
 * to two temporary folders and found through drives, both folders being mounted as C:\. Tests of
 * choice and failure build back ends directly or through error_of(), while the render tests share
 * one that SetUp() has already switched to a melodic program. Several checks read the back end's
 * and player's own fields, so they depend on internal state as well as on output.
 */
#include "audio/midi_backend_soundfont.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "tests/audio/soundfont/sf2_writer.h"
#include "tests/fs/fs_test_support.h"

namespace {

using fs_test::temp_folder_t;
using fs_test::write_host_file;

// The iterator pair keeps zero bytes, which would cut the data short if it were passed as a C
// string.
std::string font_file(const sf2_test::font_t& font)
{
    sf2_test::bytes_t bytes = font.bytes();
    return std::string(bytes.begin(), bytes.end());
}

// The default sine font with extra presets named as given, all on one zone.
sf2_test::font_t named_font(std::vector<std::pair<std::string, uint16_t>> presets)
{
    sf2_test::font_t font = sf2_test::sine_font();
    // The new presets are appended, so the sine font's own stay in place and take part in loading
    // too.
    for (auto& [name, program] : presets)
        font.presets.push_back({name, program, 0, {{{{sf2_test::instrument_generator, 0}}, {}}}});
    return font;
}

// Mounting is left to the tests, which have to call mount() before they build a back end.
struct sfont_backend_test : ::testing::Test {
    temp_folder_t user, program;
    filesystem_collection_t drives;

    // The user's sound data is searched before the program's.
    void mount()
    {
        // A failed ASSERT leaves only this helper, not the calling test, which would carry on
        // without the drive.
        ASSERT_GE(drives.mount("C:\\", user.root, "", 0, true), 0);
        ASSERT_GE(drives.mount("C:\\", program.root, "", 0, true), 0);
    }
    std::string error_of(bool mt32, const char* configured = "")
    {
        try {
            midi_sfont_backend_t backend(nullptr, mt32, drives, configured);
        } catch (const zul::string_exception_t& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(sfont_backend_test, font_choice)
{
    write_host_file(user / "a.sf2", font_file(sf2_test::sine_font()));
    write_host_file(program / "a.sf2", "");
    write_host_file(program / "b.sf2", font_file(sf2_test::sine_font()));
    mount();

    // The configured font beats the listing.
    midi_sfont_backend_t configured(nullptr, false, drives, "B.SF2");
    EXPECT_STREQ(configured.name.c_str(), "B.SF2");
    EXPECT_EQ(configured.mode, midi_backend_t::mode_gm);
    EXPECT_FLOAT_EQ(configured.player->master_gain, 0.7f);

    // A missing configured font falls back to the listing, where the user's
    // a.sf2 hides the program's empty one.
    midi_sfont_backend_t listed(nullptr, false, drives, "GONE.SF2");
    EXPECT_STRCASEEQ(listed.name.c_str(), "A.SF2");
    EXPECT_FALSE(listed.font_data.empty());

    // A stored host port name (colons and all) is no font either.
    midi_sfont_backend_t port_named(nullptr, false, drives, "Midi Through:Midi Through Port-0 14:0");
    EXPECT_STRCASEEQ(port_named.name.c_str(), "A.SF2");
}

TEST_F(sfont_backend_test, errors)
{
    mount();
    EXPECT_EQ(error_of(false), "No soundfont (.sf2) files found");
    // Written after mounting and still found, so a new back end sees the folder's current content.
    write_host_file(user / "EMPTY.SF2", "");
    EXPECT_EQ(error_of(false), "Error loading soundfont 'EMPTY.SF2'");
    write_host_file(user / "EMPTY.SF2", "RIFF");
    // Four bytes get past the empty-file check but hold no font. Any error will do here, so the
    // wording is left open.
    EXPECT_NE(error_of(false), "");
}

TEST_F(sfont_backend_test, mt32_vote)
{
    // Programs count from 0. Honky-tonk on 3 and violin on 40 follow General MIDI, while 7 and 52
    // in the next font speak for the MT-32 order. The third font's name settles nothing, and the
    // result then falls to the GM side.
    write_host_file(user / "GM.SF2", font_file(named_font({{"Honky-tonk Piano", 3}, {"Violin", 40}})));
    write_host_file(user / "MT.SF2", font_file(named_font({{"Violin 1", 52}, {"Honky Tonk", 7}})));
    write_host_file(user / "NONE.SF2", font_file(named_font({{"Strings", 52}})));
    mount();

    EXPECT_EQ(midi_sfont_backend_t(nullptr, false, drives, "GM.SF2").mode, midi_backend_t::mode_gm);
    EXPECT_EQ(midi_sfont_backend_t(nullptr, true, drives, "GM.SF2").mode, midi_backend_t::mode_mt32_on_gm);
    EXPECT_EQ(midi_sfont_backend_t(nullptr, true, drives, "MT.SF2").mode, midi_backend_t::mode_mt32_font);
    EXPECT_EQ(midi_sfont_backend_t(nullptr, true, drives, "NONE.SF2").mode, midi_backend_t::mode_mt32_on_gm);
    EXPECT_EQ(error_of(false, "MT.SF2"), "Font file 'MT.SF2' seems to be an MT-32 set, not compatible with GMIDI");
}

struct sfont_render_test : sfont_backend_test {
    std::unique_ptr<midi_sfont_backend_t> backend;
    std::vector<uint8_t> none;

    void SetUp() override
    {
        // The font has to be on disk before the back end is built, since the constructor loads it.
        write_host_file(user / "SINE.SF2", font_file(sf2_test::sine_font()));
        mount();
        backend = std::make_unique<midi_sfont_backend_t>(nullptr, false, drives, "");
        backend->message(0x01C0, none);  // program 1, the melodic preset
    }
    void send(uint32_t word) { backend->message(word, none); }
    std::vector<float> render(uint32_t frames, float gain = 1.0f)
    {
        std::vector<float> out(size_t(frames) * 2, 0.0f);
        backend->generate(out.data(), frames, gain);
        return out;
    }
    // Absolute values keep the two halves of a wave from cancelling, so zero means true silence.
    static float energy(const std::vector<float>& samples)
    {
        float sum = 0.0f;
        for (float s : samples)
            sum += std::fabs(s);
        return sum;
    }
};

TEST_F(sfont_render_test, pairs_are_doubled_and_the_odd_frame_carried)
{
    send(0x7F4590);
    // This must not leave a held frame behind, or the next render(1) would use it up and end with
    // none held.
    EXPECT_EQ(energy(render(0)), 0.0f);

    std::vector<float> first = render(1);
    EXPECT_EQ(backend->held_frames, 1u);
    // The held copy keeps the gain it was rendered with.
    std::vector<float> second = render(1, 0.25f);
    EXPECT_EQ(second, first);
    EXPECT_EQ(backend->held_frames, 0u);

    std::vector<float> even = render(1024);
    EXPECT_EQ(backend->held_frames, 0u);
    EXPECT_EQ(backend->scratch.size(), 1024u);
    // Samples are interleaved, so index frame * 2 is a frame's left sample and two further on is
    // the next frame's.
    for (size_t frame = 0; frame < 1024; frame += 2)
        EXPECT_EQ(even[frame * 2], even[frame * 2 + 2]) << frame;

    // 1023 frames need 512 pairs, or 1024 floats of scratch, and one frame is left over. The next
    // 1023 begin with that frame, so 1022 remain: 511 pairs, 1022 floats.
    std::vector<float> odd = render(1023);
    EXPECT_EQ(backend->scratch.size(), 1024u);
    EXPECT_EQ(backend->held_frames, 1u);
    EXPECT_EQ(odd[2 * 1022], backend->held_left);
    std::vector<float> next = render(1023);
    EXPECT_EQ(next[0], odd[2 * 1022]);
    EXPECT_EQ(backend->scratch.size(), 1022u);
    EXPECT_EQ(backend->held_frames, 0u);
    EXPECT_GT(energy(next), 0.0f);
}

TEST_F(sfont_render_test, messages)
{
    // Velocity 0 ends the note like a note-off.
    send(0x7F4590);
    send(0x004590);
    // The ended note stays in the list, and back() on an empty list would be undefined, hence the
    // fatal check.
    ASSERT_FALSE(backend->player->channels[0].notes.empty());
    EXPECT_EQ(backend->player->channels[0].notes.back()->flags, 0);

    // A note-off under the sustain pedal only marks the note.
    send(0x7F4590);
    // Controller 0x40 is the sustain pedal; it has to go down before the note-off for the flags to
    // differ from the plain ending above.
    send(0x7F40B0);
    send(0x004580);
    EXPECT_EQ(backend->player->channels[0].notes.back()->flags, 7);

    // Program changes on channel 9 are ignored; a payload silences any word.
    send(0x05C9);
    EXPECT_EQ(backend->player->channels[9].program, 0);
    std::vector<uint8_t> sysex{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Without the payload this word would select program 7; the channel keeps program 1 from
    // SetUp().
    backend->message(0x07C0, sysex);
    EXPECT_EQ(backend->player->channels[0].program, 1);
}

} // namespace
