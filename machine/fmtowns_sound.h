#pragma once

#include "board/timers.h"

#include <array>
#include <cstdint>
#include <memory>

class system_t;
class rf5c68_t;
class rf5c68_generator_t;
class fmtowns_generator_t;
namespace i386 {
class i386_t;
}

// The FM Towns sound hardware: the YM2612 behind ports 04D8h-04DEh and the
// RF5C68, both played by their generators, the chip's two timers run on the
// machine's timer list (they raise line 13), and the sound BIOS.
class fmtowns_sound_t {
public:
    static constexpr uint8_t sound_line = 13;
    static constexpr uint32_t initial_write_count = 178;
    // F-numbers of the twelve notes of an octave.
    static constexpr std::array<uint16_t, 12> note_table = {685, 726, 769, 815, 864, 915,
                                                            969, 1027, 1088, 1153, 1222, 1294};
    // Quarter-decibel steps: level(i) = 256 * 10^(-(127 - i) / 80).
    static uint16_t level(uint8_t index);

    struct level_pair_t {
        uint8_t left = 0x7F;
        uint8_t right = 0x7F;
    };
    using voice_t = std::array<uint8_t, 48>;

    explicit fmtowns_sound_t(system_t& machine);
    ~fmtowns_sound_t();

    // Creates both chips, writes the FM chip's start-up registers, maps the
    // ports and registers the timers "fm-a" and "fm-b".
    void install_io(i386::i386_t& cpu);
    // The far-call entry F04h.
    void sound_bios();
    // Sends the CD audio, FM and PCM levels that the mixing state gives.
    void apply_volumes();

    uint8_t read_fm_status(uint32_t port);
    void write_fm_address(uint32_t port, uint8_t value);
    void write_fm_address_hi(uint32_t port, uint8_t value);
    void write_fm_data(uint32_t port, uint8_t value);
    uint8_t read_sound_intsrc(uint32_t port);

    rf5c68_generator_t& pcm_generator();

    system_t& system;
    timers_t::id_t fm_timer_a = timers_t::none;
    timers_t::id_t fm_timer_b = timers_t::none;
    // Host ticks; 0 until the program sets the timer.
    uint64_t fm_period_a = 0;
    uint64_t fm_period_b = 0;
    // Bit 0 timer A expired, bit 1 timer B.
    uint8_t fm_status = 0;
    // Bit 0 PCM, bit 1 FM, bit 4 CD right, bit 5 CD left.
    uint8_t mute_flags = 0;
    uint8_t all_muted = 0;
    // Pair 1 is the CD audio's.
    std::array<level_pair_t, 4> volumes{};
    // Bytes 8-31 the operator registers 30h-8Ch of a channel, 32 its B0h,
    // 33 its B4h.
    std::array<voice_t, 128> fm_voices{};
    // Both banks: bank * 100h + register.
    std::array<uint8_t, 512> fm_registers{};
    // Bank in bit 8.
    uint16_t fm_address = 0;
    std::unique_ptr<rf5c68_t> pcm;
    std::unique_ptr<fmtowns_generator_t> fm;

private:
    void write_register(uint16_t reg, uint8_t value);
    void write_initial_registers();
    void expire(uint8_t flag);
    // Clears an expiry flag and drives line 13 from the other one.
    void acknowledge(uint8_t flag);
    void arm(timers_t::id_t timer, uint64_t period);
    void start_timer(uint8_t flag, uint64_t cycles);
    void note_on(uint8_t channel, uint8_t note);
    void pan(uint8_t channel, uint8_t position);
    void program_change(uint8_t channel, uint8_t voice);
    void set_voice(uint8_t channel, uint8_t voice);
    void play_pcm(uint8_t channel, uint8_t volume);
};
