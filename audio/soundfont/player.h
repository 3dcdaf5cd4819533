#pragma once

// General MIDI synthesiser over one SF2 soundfont: MIDI channels with their
// controllers, pedals and (N)RPN state, a pool of note records, and the
// rendering of each channel's voices. Everything runs on the audio thread;
// the player takes no locks.
//
// Deliberately kept: bank select is ignored on melodic channels, only RPN 0
// (pitch-wheel sensitivity) is handled, reset all controllers resets nothing,
// the effects sends are computed but not rendered, and polyphony has no cap.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/soundfont/channel.h"
#include "audio/soundfont/note.h"

namespace zul::soundfont {

class reader_t;

class player_t {
public:
    // At least 10 channels: channel 9 is the drum channel (bank 128).
    explicit player_t(uint32_t channel_count);
    ~player_t();
    player_t(const player_t&) = delete;
    player_t& operator=(const player_t&) = delete;

    // One short MIDI channel message (status 80h-EFh); data bytes are cut to
    // 7 bits. System messages and channels past the count are dropped.
    void dispatch(uint8_t status, uint8_t data1, uint8_t data2);

    // The most recently freed note record, else a new one. Never null.
    internal::note_t* allocate_note();
    void channel_note_on(uint32_t channel, internal::note_t* note, uint8_t key, uint8_t velocity);
    void channel_note_off(uint32_t channel, uint8_t key);
    void channel_control_change(uint32_t channel, uint32_t controller, uint32_t value);
    // Copies the channel's controllers into its voices and re-evaluates them.
    void channel_refresh_voices(uint32_t channel);
    // Writes the data entry value into the selected NRPN generator offset.
    void channel_apply_nrpn(uint32_t channel);
    void channel_all_notes_off(uint32_t channel);
    void channel_release_exclusive(uint32_t channel, internal::note_t* note, uint16_t exclusive_class);

    // Adds the channel's voices into `frames` interleaved stereo frames and
    // returns finished notes to the pool.
    void render(uint32_t channel, uint32_t frames, float* buffer, float sample_rate, float gain);

    float master_gain = 0.6f;
    const reader_t* reader = nullptr;  // set by the owner before the first message
    std::vector<internal::channel_t> channels;
    std::vector<std::unique_ptr<internal::note_t>> note_store;
    std::deque<internal::note_t*> free_notes;  // taken last in, first out

    static constexpr uint32_t drum_channel = 9;

private:
    void pedal(internal::channel_t& channel, uint8_t latch, uint32_t value);
    void all_sound_off(internal::channel_t& channel);
};

} // namespace zul::soundfont
