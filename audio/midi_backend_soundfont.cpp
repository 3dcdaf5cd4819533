/*
 * Loads a soundfont into memory, works out whether its programs follow MT-32 or General MIDI
 * numbering, and plays it through the soundfont player. The constructor settles the file and the
 * mode, and the mode decides how the parser translates programs before they reach message.
 * Rendering doubles each player pair, carrying half a pair over to the next call when the frame
 * count is odd.
 */
#include "audio/midi_backend_soundfont.h"

#include <algorithm>
#include <cstring>

#include "fs/filesystem_base.h"
#include "game/filesystem_load_file.h"
#include "lib/dospath.h"
#include "lib/exception.h"
#include "lib/safe_buffer.h"

namespace {

constexpr uint64_t max_font_size = 0x40000000;

// Both programs count from zero, as the preset numbers in the font do.
struct reference_instrument_t {
    const char* fragment;
    uint16_t mt32_program;
    uint16_t gm_program;
};

// Instruments whose names give a font's numbering away.
constexpr reference_instrument_t mt32_reference_instruments[] = {
    {"honky", 7, 3},    {"accordion", 15, 21}, {"violin", 52, 40},
    {"timpani", 112, 47}, {"bird", 124, 123},   {"piccolo", 74, 72},
};

// The sound data sits on C:\, so a bare name is looked up there.
dospath_t on_sound_drive(const char* name)
{
    // A colon marks a name that already has its drive, which is used unchanged.
    if (std::strchr(name, ':'))
        return dospath_t(name);
    std::string text = "C:\\";
    text += name;
    return dospath_t(text.c_str());
}

} // namespace

midi_sfont_backend_t::midi_sfont_backend_t(system_t* machine, bool mt32, filesystem_base_t& sound_data,
                                           const char* configured)
    : midi_backend_t(machine, mt32 ? mode_mt32_font : mode_gm)
{
    std::string path;
    // A configured name that does not exist is no error; the search below takes over.
    if (configured && *configured && sound_data.exists(on_sound_drive(configured)))
        path = configured;
    if (path.empty()) {
        std::vector<filesystem_base_t::dirent_t> entries;
        sound_data.list(dospath_t("C:\\*.SF2"), entries, false);
        if (entries.empty())
            throw zul::string_exception_t("No soundfont (.sf2) files found");
        path = entries.front().name.c_str();
    }
    const dospath_t location = on_sound_drive(path.c_str());
    const std::string shown = dospath_t(path.c_str()).c_str();

    font_data = filesystem_load_file(sound_data, location, max_font_size);
    if (font_data.empty())
        throw zul::string_exception_t("Error loading soundfont '%s'", shown.c_str());
    zul::safe_buffer_t view(font_data.data(), font_data.size());
    reader = std::make_unique<zul::soundfont::reader_t>(view);

    // The font decides the final mode. In MT-32 mode a font with General MIDI numbering needs the
    // parser to translate programs, while one with MT-32 numbering gets them untranslated.
    if (has_mt32_layout(*reader)) {
        if (!mt32)
            throw zul::string_exception_t("Font file '%s' seems to be an MT-32 set, not compatible with GMIDI",
                                          shown.c_str());
        mode = mode_mt32_font;
    } else if (mt32) {
        mode = mode_mt32_on_gm;
    }

    player = std::make_unique<zul::soundfont::player_t>(16);
    player->reader = reader.get();
    player->master_gain = 0.7f;
    name = shown.c_str();
}

bool midi_sfont_backend_t::has_mt32_layout(const zul::soundfont::reader_t& font)
{
    int mt32_votes = 0, gm_votes = 0;
    for (const reference_instrument_t& instrument : mt32_reference_instruments) {
        // Presets of every bank vote, and one name may vote several times. A violin at 52 counts
        // for MT-32, one at 40 for General MIDI, and one at another number for neither.
        for (const auto& preset : font.presets.items) {
            std::string lower = preset.name.c_str();
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            if (lower.find(instrument.fragment) == std::string::npos)
                continue;
            mt32_votes += preset.preset == instrument.mt32_program;
            gm_votes += preset.preset == instrument.gm_program;
        }
    }
    // A tie, including a font with none of these names, counts as General MIDI.
    return mt32_votes > gm_votes;
}

void midi_sfont_backend_t::generate(float* out, uint32_t frames, float gain)
{
    // The second half of a pair split by the previous call goes out first, or the doubling would
    // lose a frame.
    const uint32_t held = std::min(held_frames, frames);
    for (uint32_t i = 0; i < held; ++i) {
        out[0] += held_left;
        out[1] += held_right;
        out += 2;
    }
    held_frames -= held;
    frames -= held;
    if (frames == 0)
        return;

    // Rounded up so that an odd count still has a pair for its last frame: 5 frames need 3 pairs,
    // and the third is held for one more frame.
    const uint32_t pairs = (frames + 1) / 2;
    // All channels render into this one buffer, so it starts silent.
    scratch.assign(size_t(pairs) * 2, 0.0f);
    for (uint32_t channel = 0; channel < player->channels.size(); ++channel)
        player->render(channel, pairs, scratch.data(), player_rate, player->master_gain);

    const float* pair = scratch.data();
    uint32_t repeat = 0;
    float left = 0.0f, right = 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        // A fresh pair is fetched on one frame and repeated on the next, so repeat is 1 at the end
        // just when the last pair was output once.
        if (repeat == 0) {
            left = pair[0] * gain;
            right = pair[1] * gain;
            pair += 2;
            repeat = 1;
        } else {
            --repeat;
        }
        out[0] += left;
        out[1] += right;
        out += 2;
    }
    held_frames = repeat;
    held_left = left;
    held_right = right;
}

void midi_sfont_backend_t::message(uint32_t word, std::vector<uint8_t>& payload)
{
    if (!payload.empty())
        return;
    // The word holds the status in its low byte and the data above it: 643C90h is a note-on for
    // key 60 at velocity 100.
    player->dispatch(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16));
}
