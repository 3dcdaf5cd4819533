#pragma once

// One started note: up to 16 voices, one per matching zone pair. Records
// are pooled by the player and keep their voice objects between uses.

#include <cstdint>
#include <memory>

#include "audio/soundfont/player_instrument.h"
#include "audio/soundfont/zone_search.h"

namespace zul::soundfont {
class player_t;
class reader_t;
}

namespace zul::soundfont::internal {

struct note_t {
    // `flags` bits; 0 means released.
    static constexpr uint8_t held = 1;
    static constexpr uint8_t release_pending = 2;  // key up while a pedal latched the note
    static constexpr uint8_t sustain_latch = 4;
    static constexpr uint8_t sostenuto_latch = 8;
    static constexpr uint8_t latched = sustain_latch | sostenuto_latch;

    explicit note_t(player_t* owner) : player(owner) {}

    // Starts the voices for the preset and the key and velocity in
    // controller bytes 3 and 2; returns the note's exclusive class (0 none).
    uint32_t start_voices(const uint8_t* controllers);
    // Releases every voice, as a note off does.
    void release_voices();

    player_t* player;
    uint8_t flags = 0;
    uint8_t key = 0;
    uint8_t velocity = 0;
    const reader_t* reader = nullptr;
    const prinst_t* preset = nullptr;
    uint32_t voice_count = 0;
    std::unique_ptr<player_instrument_t> voices[max_zone_matches];
};

} // namespace zul::soundfont::internal
