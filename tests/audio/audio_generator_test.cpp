#include "audio/audio_generator.h"

#include "audio/audio_system.h"
#include "audio/devices/adlib.h"
#include "audio/devices/speaker.h"
#include "audio/devices/tandy_sound.h"
#include "audio/fmtowns_generator.h"
#include "audio/midi_generator.h"
#include "audio/rf5c68_generator.h"
#include "audio/saa1099.h"
#include "audio/sblaster_generator.h"
#include "lib/audio_clock.h"
#include "lib/exception.h"
#include "tests/audio/wave_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Floods of chip register writes and of MIDI messages while the mixer,
// pulled once before, pulls no more, as with no sound card.

struct set_clock_t final : audio_clock_t {
    uint64_t time = 0;
    uint64_t now() override { return time; }
    uint64_t ticks_per_second() override { return 44100000; }
};

// 1,000 ticks a frame, 0.1 ms between events; the mixer is pulled at `start`.
constexpr uint64_t start = 10000000;
constexpr uint64_t step = 4410;
// An event that changes nothing, queued 0.3 s after a flood so that all of
// it ages.
constexpr uint64_t closing_word = audio_event_t::control_mask | 2;
constexpr uint64_t closing_delay = 13230000;

struct written_t {
    uint64_t word;
    std::vector<uint8_t> payload = {};
};

struct random_t {
    uint32_t seed = 12345;
    uint32_t operator()(uint32_t range)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    }
};

using make_t = std::function<std::unique_ptr<audio_generator_t>(audio_system_t&)>;
template <class generator_t>
make_t make()
{
    return [](audio_system_t& mixer) { return std::make_unique<generator_t>(mixer); };
}

// Register writes of an OPL: keys go on and off among the rest.
written_t opl_write(random_t& next, uint64_t bank)
{
    if (next(6) == 0)
        return {bank | uint64_t{0xB0u + next(9)} << 8 | (0x20u | next(0x20))};
    return {bank | uint64_t{0x20u + next(0xD6)} << 8 | next(256)};
}

const struct chip_t {
    const char* name;
    make_t make;
    std::function<written_t(random_t&)> write;
} chips[] = {
    {"OPL2", make<adlib_generator_t>(), [](random_t& next) { return opl_write(next, 0); }},
    {"OPL3", make<sblaster_generator_t>(),
     [](random_t& next) {
         if (next(50) == 0)
             return written_t{sblaster_generator_t::bank1 | 0x05u << 8 | 1};
         return opl_write(next, next(2) ? sblaster_generator_t::bank1 : 0);
     }},
    {"OPN2", make<fmtowns_generator_t>(),
     [](random_t& next) {
         const uint64_t bank = next(2) ? fmtowns_generator_t::bank1 : 0;
         if (next(6) == 0)
             return written_t{0x28u << 8 | (next(16) << 4 | next(7))};
         return written_t{bank | uint64_t{0x22u + next(0x95)} << 8 | next(256)};
     }},
    {"SAA1099", make<saa1099_generator_t>(),
     [](random_t& next) {
         const uint8_t reg = uint8_t(next(0x20));
         return written_t{saa1099_generator_t::event_word(reg, uint8_t(reg == 0x1C ? 1 : next(256)))};
     }},
    {"SN76496", make<tandy_generator_t>(), [](random_t& next) { return written_t{next(256)}; }},
    {"speaker", make<speaker_generator_t>(),
     [](random_t& next) { return written_t{speaker_generator_t::event_word(next(0x10000), next(4) != 0)}; }},
    {"RF5C68", make<rf5c68_generator_t>(),
     [](random_t& next) {
         const uint64_t channel = next(8) << 4;
         switch (next(5)) {
         case 0: return written_t{channel | rf5c68_generator_t::ev_key_off};
         case 1: return written_t{channel | rf5c68_generator_t::ev_volume | next(256) << 8};
         case 2: return written_t{channel | rf5c68_generator_t::ev_pan | next(256) << 8};
         default: {
             std::vector<uint8_t> samples(64 + next(64));
             for (uint8_t& sample : samples)
                 sample = uint8_t(next(255));
             return written_t{channel | rf5c68_generator_t::ev_key_on | uint64_t{0x400u + next(0x800)} << 8 |
                                  uint64_t{next(32)} << 24 | uint64_t{next(32)} << 40,
                              std::move(samples)};
         }
         }
     }},
};

struct chip_run_t {
    std::vector<float> sound;
    size_t most_held = 0;
};

// The writes go one a step from the pull; `queued` sends them through the
// queue as a card does, otherwise they reach the chip at once. The mixer
// then pulls again a second after the last.
chip_run_t play_chip(const chip_t& chip, const std::vector<written_t>& writes, bool queued)
{
    set_clock_t clock;
    audio_system_t mixer{clock};
    std::unique_ptr<audio_generator_t> generator = chip.make(mixer);
    chip_run_t run;
    clock.time = start;
    wave_probe::pull(mixer, 1024);
    for (size_t k = 0; k < writes.size(); ++k) {
        clock.time = start + k * step;
        std::vector<uint8_t> payload = writes[k].payload;
        if (!queued)
            generator->process_event(writes[k].word, payload);
        else if (payload.empty())
            generator->queue_event(writes[k].word);
        else
            generator->queue_event_data(writes[k].word, payload.data(), uint32_t(payload.size()));
        run.most_held = std::max(run.most_held, generator->events.size());
    }
    clock.time += closing_delay;
    generator->queue_event(closing_word);
    uint64_t charged = 0;
    for (const audio_event_t& held : generator->events)
        charged += audio_generator_t::charge(held);
    EXPECT_EQ(generator->held_bytes, charged);
    clock.time += 44100000;
    run.sound = wave_probe::pull(mixer, 8 * 1024);
    return run;
}

// A flood holds its last 0.3 s, the chip takes the rest in order, and once
// the mixer pulls it sounds as the chip that took every write at once: so
// the mixer would have applied them at its first frame.
TEST(audio_generator, a_chip_applies_the_writes_no_mixer_pulls)
{
    for (const chip_t& chip : chips) {
        SCOPED_TRACE(chip.name);
        random_t next;
        std::vector<written_t> writes;
        for (int k = 0; k < 20000; ++k)
            writes.push_back(chip.write(next));
        const chip_run_t direct = play_chip(chip, writes, false);
        const chip_run_t queued = play_chip(chip, writes, true);
        EXPECT_LT(queued.most_held, 3100u);
        EXPECT_TRUE(std::any_of(direct.sound.begin(), direct.sound.end(), [](float v) { return v != 0.0f; }));
        EXPECT_TRUE(queued.sound == direct.sound);
    }
}

// A mixer that pulls every buffer takes the writes itself, at their frames:
// the queue holds what came since its last pull, and the sound is that of
// a queue that keeps every event until the render.
TEST(audio_generator, a_pulled_chip_takes_its_writes_at_their_frames)
{
    for (const chip_t& chip : chips) {
        SCOPED_TRACE(chip.name);
        std::vector<float> sounds[2];
        size_t most_held = 0;
        for (const bool settling : {false, true}) {
            set_clock_t clock;
            audio_system_t mixer{clock};
            std::unique_ptr<audio_generator_t> generator = chip.make(mixer);
            random_t next;
            clock.time = start;
            std::vector<float> out(2 * 1024);
            for (int k = 0; k < 20000; ++k) {
                clock.time += step;
                written_t write = chip.write(next);
                if (!settling) {
                    generator->held_bytes += audio_generator_t::record_charge + write.payload.size();
                    generator->events.emplace_back(clock.time, write.word, std::move(write.payload));
                } else if (write.payload.empty()) {
                    generator->queue_event(write.word);
                } else {
                    generator->queue_event_data(write.word, write.payload.data(), uint32_t(write.payload.size()));
                }
                most_held = std::max(most_held, generator->events.size());
                if (k % 232 == 0) {
                    mixer.pull(out.data(), 1024);
                    sounds[settling].insert(sounds[settling].end(), out.begin(), out.end());
                }
            }
        }
        EXPECT_LT(most_held, 300u);
        EXPECT_TRUE(sounds[0] == sounds[1]);
    }
}

// Each message starts a note that sounds for `length` frames and is freed
// only once rendered through; every message is logged with the frames
// rendered before it.
struct releasing_backend_t : midi_backend_t {
    static constexpr uint64_t length = 400;

    releasing_backend_t() : midi_backend_t(nullptr, mode_gm) { name = "notes"; }
    void generate(float* out, uint32_t frames, float gain) override
    {
        for (uint32_t k = 0; k < frames; ++k, ++rendered) {
            while (!ends.empty() && ends.front() <= rendered)
                ends.pop_front();
            out[2 * k] += gain * float(ends.size());
        }
    }
    void message(uint32_t word, std::vector<uint8_t>&) override
    {
        log.emplace_back(rendered, word);
        ends.push_back(rendered + length);
        most_notes = std::max(most_notes, ends.size());
    }

    uint64_t rendered = 0;
    std::deque<uint64_t> ends;
    size_t most_notes = 0;
    std::vector<std::pair<uint64_t, uint32_t>> log;
};

struct midi_run_t {
    std::vector<std::pair<uint64_t, uint32_t>> log;
    size_t most_held = 0;
    size_t most_notes = 0;
};

// Note-ons one a step from the pull, with a gap of `gap` ticks after the
// first half; `pulled` pulls the mixer every 1,024 frames of them.
midi_run_t play_midi(uint32_t count, uint64_t gap, bool pulled)
{
    set_clock_t clock;
    audio_system_t mixer{clock};
    releasing_backend_t* backend = nullptr;
    auto fail = []() -> std::unique_ptr<midi_backend_t> { throw zul::string_exception_t("no"); };
    auto make = [&backend]() -> std::unique_ptr<midi_backend_t> {
        auto made = std::make_unique<releasing_backend_t>();
        backend = made.get();
        return made;
    };
    midi_generator_t generator(&mixer, false, "", {fail, make, fail, fail});
    midi_run_t run;
    clock.time = start;
    std::vector<float> out(2 * 1024);
    mixer.pull(out.data(), 1024);
    uint64_t pulled_at = start;
    midi_stream_t stream;
    for (uint32_t k = 0; k < count; ++k) {
        clock.time = start + (k + 1) * step + (2 * k >= count ? gap : 0);
        while (pulled && clock.time >= pulled_at + 1024000) {
            const uint64_t now = clock.time;
            clock.time = pulled_at += 1024000;
            mixer.pull(out.data(), 1024);
            clock.time = now;
        }
        stream.bytes = {0x90, uint8_t(k % 128), uint8_t(1 + k % 127)};
        generator.parse_stream(stream);
        run.most_held = std::max(run.most_held, generator.events.size());
    }
    clock.time += closing_delay;
    generator.queue_event(closing_word);
    for (; pulled && pulled_at + 1024000 <= clock.time; pulled_at += 1024000)
        mixer.pull(out.data(), 1024);
    run.log = backend->log;
    run.most_notes = backend->most_notes;
    return run;
}

// A synthesiser takes the messages no mixer pulls after as many frames as
// a pulling mixer renders before each, so that the notes it releases free
// as they would; a long gap renders at most 0.2 s.
TEST(audio_generator, a_synthesiser_renders_unheard_between_the_messages_no_mixer_pulls)
{
    const midi_run_t pulled = play_midi(20000, 0, true);
    const midi_run_t unpulled = play_midi(20000, 0, false);
    EXPECT_LT(unpulled.most_held, 3100u);
    EXPECT_LT(unpulled.most_notes, 200u);
    ASSERT_EQ(pulled.log.size(), 20000u);
    EXPECT_TRUE(unpulled.log == pulled.log);

    const midi_run_t gap = play_midi(2000, 44100000, false);
    ASSERT_EQ(gap.log.size(), 2000u);
    EXPECT_EQ(gap.log[1000].first - gap.log[999].first, 8820u);
}

} // namespace
