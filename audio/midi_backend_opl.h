#pragma once

// General MIDI on two private OPL2 chips: 18 two-operator voices, a bank of
// 128 melodic and 128 percussion patches, velocity, volume and expression as
// operator attenuation, and pitch bend with a settable range. Register
// writes reach the chips at once, while a message is handled; the chips are
// rendered only through this back end.
//
// Kept simple on purpose: the pedals only report themselves on standard
// error, and the (N)RPN state and bend range are shared by all channels.

#include <deque>
#include <functional>
#include <memory>

#include "audio/midi_backend.h"

class midi_opl_backend_t : public midi_backend_t {
public:
    // One OPL2 chip as the back end drives it.
    class opl_chip_t {
    public:
        virtual ~opl_chip_t() = default;
        virtual void write(uint8_t reg, uint8_t value) = 0;
        // Adds stereo frames at 44,100 Hz, scaled by `gain`.
        virtual void generate(float* out, uint32_t frames, float gain) = 0;
    };
    // Builds the chip named "MIDI OPL 0" or "MIDI OPL 1", clocked at
    // `chip_clock` Hz.
    using chip_factory_t = std::function<std::unique_ptr<opl_chip_t>(uint32_t chip_clock, const char* name)>;

    midi_opl_backend_t(system_t* machine, bool mt32, const chip_factory_t& make_chip);

    void generate(float* out, uint32_t frames, float gain) override;
    void message(uint32_t word, std::vector<uint8_t>& payload) override;

    struct chip_t {
        std::unique_ptr<opl_chip_t> generator;
        // Per OPL channel, the bank entry its registers hold. 128 at first:
        // that entry is all zero, like the registers after a reset.
        uint8_t loaded_patch[9] = {128, 128, 128, 128, 128, 128, 128, 128, 128};
    };
    struct voice_t {
        uint8_t chip = 0;
        uint8_t opl_channel = 0;
        uint8_t modulator = 0;  // operator offset
        uint8_t carrier = 0;
        uint8_t midi_channel = 255;
        uint8_t key = 0;
        uint8_t velocity = 0;
        uint16_t frequency = 0;  // F-number bits 0-9, block bits 10-12
    };
    struct channel_t {
        uint8_t program = 0;
        uint8_t volume = 127;
        uint8_t expression = 127;
        uint16_t bend = 0x2000;
    };

    void note_on(uint8_t channel, uint8_t key, uint8_t velocity);
    void note_off(uint8_t channel, uint8_t key);
    void update_levels(const voice_t& voice);
    void all_notes_off(bool sound_off);
    void retune(voice_t& voice, bool key_on);

    static constexpr uint32_t chip_clock = 3580000;
    static constexpr float chip_rate = 49722.0f;  // chip_clock / 72
    static constexpr uint8_t drum_channel = 9;
    // Modulator 20h 40h 60h 80h E0h, carrier 20h 40h 60h 80h E0h, C0h.
    static const uint8_t gm_bank[256][11];

    chip_t chips[2];
    std::deque<voice_t> free_voices;    // longest released first
    std::deque<voice_t> active_voices;  // in note-on order
    channel_t channels[16];
    uint16_t bend_range = 256;  // 1/128 semitone
    uint8_t nrpn_selected = 0;
    uint16_t rpn = 0;
    uint16_t nrpn = 0;

private:
    void write(const voice_t& voice, uint8_t reg, uint8_t value);
    void control_change(uint8_t channel, uint8_t controller, uint8_t value);
    void key_off(const voice_t& voice);
};
