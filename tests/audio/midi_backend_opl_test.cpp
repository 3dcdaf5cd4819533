#include "audio/midi_backend_opl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

struct write_t {
    int chip;
    uint8_t reg;
    uint8_t value;
    bool operator==(const write_t&) const = default;
};

// Records every register write of both chips in one list.
struct recorder_t : midi_opl_backend_t::opl_chip_t {
    recorder_t(int id, std::vector<write_t>& log) : id(id), log(log) {}
    void write(uint8_t reg, uint8_t value) override { log.push_back({id, reg, value}); }
    void generate(float* out, uint32_t frames, float gain) override
    {
        for (uint32_t i = 0; i < frames * 2; ++i)
            out[i] += gain * float(id + 1);
    }
    int id;
    std::vector<write_t>& log;
};

struct opl_backend_test : ::testing::Test {
    std::vector<write_t> log;
    std::vector<std::pair<uint32_t, std::string>> made;
    midi_opl_backend_t backend{nullptr, false, [this](uint32_t clock, const char* name) {
                                   made.emplace_back(clock, name);
                                   return std::make_unique<recorder_t>(int(made.size() - 1), log);
                               }};
    std::vector<uint8_t> none;

    void send(uint32_t word)
    {
        log.clear();
        backend.message(word, none);
    }
    // The last value written to a register of a chip in the last message.
    int last(int chip, uint8_t reg) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->chip == chip && it->reg == reg)
                return it->value;
        return -1;
    }
    std::string captured_stderr(uint32_t word)
    {
        ::testing::internal::CaptureStderr();
        send(word);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(opl_backend_test, construction)
{
    EXPECT_EQ(made, (std::vector<std::pair<uint32_t, std::string>>{{3580000, "MIDI OPL 0"}, {3580000, "MIDI OPL 1"}}));
    EXPECT_EQ(backend.free_voices.size(), 18u);
    EXPECT_EQ(backend.free_voices[4].modulator, 9);
    EXPECT_EQ(backend.free_voices[8].carrier, 21);
    EXPECT_EQ(backend.free_voices[9].chip, 1);
    EXPECT_STREQ(backend.name.c_str(), "oplmidi");
    EXPECT_EQ(backend.mode, midi_backend_t::mode_gm);

    std::vector<float> out(4, 0.5f);
    backend.generate(out.data(), 2, 0.5f);
    EXPECT_EQ(out, std::vector<float>(4, 2.0f));  // both chips add into the mix
}

TEST_F(opl_backend_test, note_on_writes_patch_levels_and_pitch)
{
    send(0x7F4590);  // key 69, velocity 127, program 0
    const std::vector<write_t> expected = {
        {0, 0x20, 0x01}, {0, 0x60, 0xF2}, {0, 0x80, 0xF4}, {0, 0xE0, 0x00}, {0, 0x23, 0x01},
        {0, 0x63, 0xF2}, {0, 0x83, 0xF7}, {0, 0xE3, 0x00}, {0, 0xC0, 0x08}, {0, 0x40, 0x8F},
        {0, 0x43, 0x06}, {0, 0xA0, 0x43}, {0, 0xB0, 0x32},  // 440 Hz: block 4, F-number 579
    };
    EXPECT_EQ(log, expected);

    // The same program again on a voice that holds it: levels and pitch only.
    send(0x454580);
    for (int i = 0; i < 17; ++i)
        backend.message(0x7F3C90, none);
    log.clear();
    backend.message(0x403C90, none);  // back on the first voice, which holds program 0
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(opl_backend_test, frequency_per_key)
{
    struct case_t {
        uint8_t key;
        int block;
        int fnumber;
    } cases[] = {{69, 4, 579}, {57, 3, 579}, {0, 0, 172}, {101, 6, 920}, {102, 7, 487}, {114, 7, 975}, {115, 7, 1023}};
    for (const case_t& c : cases) {
        send(0x7F0090u | uint32_t(c.key) << 8);
        const int b0 = last(backend.active_voices.back().chip, uint8_t(0xB0 + backend.active_voices.back().opl_channel));
        const int a0 = last(backend.active_voices.back().chip, uint8_t(0xA0 + backend.active_voices.back().opl_channel));
        EXPECT_EQ(b0 & 0x20, 0x20) << int(c.key);
        EXPECT_EQ((b0 >> 2) & 7, c.block) << int(c.key);
        EXPECT_EQ((b0 & 3) << 8 | a0, c.fnumber) << int(c.key);
        backend.message(0x000080u | uint32_t(c.key) << 8, none);
    }
}

TEST_F(opl_backend_test, the_nineteenth_note_steals_the_oldest)
{
    for (uint8_t key = 40; key < 58; ++key)
        send(0x7F0090u | uint32_t(key) << 8);
    EXPECT_TRUE(backend.free_voices.empty());
    EXPECT_EQ(captured_stderr(0x7F5090), "OPLMIDI: Stole live note\n");
    EXPECT_EQ(log.front().reg, 0xB0);  // key off for the stolen note
    EXPECT_EQ(log.front().value & 0x20, 0);
    EXPECT_EQ(backend.active_voices.back().opl_channel, 0);
    send(0x002880);  // the stolen key 40 has no voice any more
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(captured_stderr(0x7F40B0), "OPLMIDI: Sustain\n");
    EXPECT_EQ(captured_stderr(0x7F42B0), "OPLMIDI: Sostenuto\n");
}

TEST_F(opl_backend_test, volume_rewrites_only_level_registers)
{
    send(0x7F4590);
    send(0x7F4591);
    send(0x0007B1);  // volume 0 on channel 1: every active voice is levelled
    ASSERT_EQ(log.size(), 4u);
    for (const write_t& w : log)
        EXPECT_EQ(w.reg & 0xE0, 0x40);
    EXPECT_EQ(last(0, 0x44), 0x3F);  // channel 1's carrier at full attenuation
    EXPECT_EQ(last(0, 0x43), 0x06);
    send(0x0007B1);  // unchanged: nothing
    EXPECT_TRUE(log.empty());
}

TEST_F(opl_backend_test, pitch_bend_and_range)
{
    send(0x7F4590);
    send(0x0000E0);  // full down: exactly two semitones, key 67
    EXPECT_EQ(last(0, 0xA0) | (last(0, 0xB0) & 3) << 8, 516);  // as key 67 unbent
    EXPECT_EQ(last(0, 0xB0), 0x32);
    send(0x0000E0);
    EXPECT_TRUE(log.empty());

    send(0x7F06B0);
    EXPECT_EQ(backend.bend_range, 4096);
    send(0x7F26B0);
    EXPECT_EQ(backend.bend_range, 4223);
    send(0x7F65B0);
    send(0x7F64B0);  // the null RPN
    send(0x0006B0);
    EXPECT_EQ(backend.bend_range, 4223);
}

TEST_F(opl_backend_test, percussion_patches)
{
    send(0x7F5299);  // key 82 uses key 69's sound
    EXPECT_EQ(backend.chips[0].loaded_patch[0], 210);
    EXPECT_EQ(std::vector<uint8_t>(midi_opl_backend_t::gm_bank[210], midi_opl_backend_t::gm_bank[210] + 11),
              std::vector<uint8_t>(midi_opl_backend_t::gm_bank[197], midi_opl_backend_t::gm_bank[197] + 11));
    send(0x7F1E99);  // key 30 has no sound: attack rate 0 on both operators
    EXPECT_EQ(last(0, 0x61), 0);
    EXPECT_EQ(last(0, 0x64), 0);
    send(0x05C9);  // stored, never used
    EXPECT_EQ(backend.channels[9].program, 5);
}

TEST_F(opl_backend_test, all_notes_off_and_sound_off)
{
    send(0x7F4590);
    send(0x7F4795);
    send(0x007BB3);  // any channel ends every note
    EXPECT_TRUE(backend.active_voices.empty());
    EXPECT_EQ(backend.free_voices.size(), 18u);
    EXPECT_EQ(last(0, 0xB0) & 0x20, 0);
    EXPECT_EQ(last(0, 0xB1) & 0x20, 0);

    send(0x7F4590);
    send(0x0078B0);
    EXPECT_EQ(last(0, 0x43 + 8) & 0x3F, 0x3F);  // the voice taken was OPL channel 2
}

} // namespace
