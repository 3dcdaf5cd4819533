/*
 * Tests the generator between a MIDI byte stream and its back end, with a recorder standing in for
 * real synthesis. parse_stream() turns bytes into events, which go straight to the back end if its
 * immediate() accepts them and otherwise wait in a queue until render(). The remaining checks
 * cover the choice among back-end candidates, the messages when that fails, and registration with
 * the mixer.
 */
#include "audio/midi_generator.h"

#include <gtest/gtest.h>

#include "audio/audio_event.h"
#include "audio/audio_system.h"
#include "lib/exception.h"

namespace {

// Records what reaches it; takes events at once when `take_now` is set.
struct recording_backend_t : midi_backend_t {
    recording_backend_t(uint8_t mode, bool take_now) : midi_backend_t(nullptr, mode), take_now(take_now)
    {
        name = "rec";
    }
    void generate(float* out, uint32_t frames, float gain) override
    {
        for (uint32_t i = 0; i < frames * 2; ++i)
            out[i] += gain;
    }
    void message(uint32_t word, std::vector<uint8_t>& payload) override
    {
        words.push_back(word);
        payloads.push_back(payload);
    }
    // Returning true means the event has been consumed, so the generator must not queue it as
    // well.
    bool immediate(audio_event_t& event) override
    {
        if (take_now)
            message(uint32_t(event.word), event.payload);
        return take_now;
    }
    bool take_now;
    std::vector<uint32_t> words;
    std::vector<std::vector<uint8_t>> payloads;
};

// Only the third candidate succeeds, so the earlier failures have to be survived. The pointer
// stored in made does not own the recorder and is valid only while the generator lives.
midi_backend_candidates_t only(uint8_t mode, bool take_now, recording_backend_t** made)
{
    auto fail = []() -> std::unique_ptr<midi_backend_t> { throw zul::string_exception_t("no"); };
    auto make = [=]() -> std::unique_ptr<midi_backend_t> {
        auto backend = std::make_unique<recording_backend_t>(mode, take_now);
        *made = backend.get();
        return backend;
    };
    return {fail, fail, make, fail};
}

TEST(midi_generator, host_back_ends_take_events_at_once)
{
    recording_backend_t* backend = nullptr;
    midi_generator_t generator(nullptr, true, "", only(midi_backend_t::mode_mt32_on_gm, true, &backend));
    EXPECT_EQ(generator.name, "MT-32/rec");
    EXPECT_EQ(generator.warning, "");
    midi_stream_t stream;
    // Bytes arrive singly, so most calls see an incomplete message. The note 92 3C is cut off by
    // the status C0 and yields no word.
    for (uint8_t byte : {0xC2, 0x05, 0x92, 0x3C, 0xC0}) {
        stream.bytes.push_back(byte);
        generator.parse_stream(stream);
    }
    // Program 5 is translated to 4. The controllers that follow select RPN 0 (64 and 65 at 0), set
    // a bend range of 2 semitones (06), deselect the RPN (7F twice) and set controller 5B to 0.
    EXPECT_EQ(backend->words, (std::vector<uint32_t>{0x04C2, 0x0064B2, 0x0065B2, 0x0206B2, 0x7F64B2, 0x7F65B2,
                                                      0x005BB2}));
    EXPECT_TRUE(generator.events.empty());
}

TEST(midi_generator, queued_events_reach_the_back_end_masked)
{
    recording_backend_t* backend = nullptr;
    midi_generator_t generator(nullptr, false, "", only(midi_backend_t::mode_gm, false, &backend));
    EXPECT_EQ(generator.name, "GMIDI/rec");
    midi_stream_t stream;
    stream.bytes = {0x90, 0x3C, 0x40, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    generator.parse_stream(stream);
    generator.parse_stream(stream);
    ASSERT_EQ(generator.events.size(), 2u);
    // Sets the top bit of both data bytes and bits above 32; 0x403C90 must still come out
    // unchanged.
    generator.events.front().word |= 0xFF00808000ull;  // bits a back end never sees

    std::vector<float> out(8, 0.0f);
    generator.render(out.data(), 4, 0, 1, 1.0f);
    EXPECT_EQ(backend->words, (std::vector<uint32_t>{0x403C90, 0xF0}));
    EXPECT_EQ(backend->payloads[1], (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_GT(out[0], 0.0f);

    generator.all_notes_off();
    EXPECT_EQ(generator.events.size(), 32u);
}

TEST(midi_generator, no_back_end_fails_and_registration)
{
    auto fail = []() -> std::unique_ptr<midi_backend_t> { throw zul::string_exception_t("no"); };
    try {
        midi_generator_t generator(nullptr, false, "", {fail, fail, fail, fail});
        FAIL();
    } catch (const zul::string_exception_t& error) {
        // The first candidate's text is not "no": for GMIDI it is rejected without its factory's
        // error being used.
        EXPECT_STREQ(error.what(), "Unable to initialize any MIDI backends:\n\nmt32emu: Can't use munt/mt32emu as a "
                                   "GMIDI backend!\n\nSoundFont: no\n\nOSI: no\n\noplmidi: no");
    }

    audio_system_t mixer;
    recording_backend_t* backend = nullptr;
    {
        // The scope ends the generator, whose destructor must clear its mixer slot.
        midi_generator_t generator(&mixer, false, "Port B", only(midi_backend_t::mode_gm, false, &backend));
        EXPECT_EQ(mixer.generator_at(0), &generator);
        EXPECT_EQ(generator.warning,
                  "Unable to initialize requested MIDI configuration (Port B), falling back to default instead.");
    }
    EXPECT_EQ(mixer.generator_at(0), nullptr);
}

} // namespace
