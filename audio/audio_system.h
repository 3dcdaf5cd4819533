#pragma once

#include "lib/audio_clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class audio_generator_t;

// The machine's mixer. The host's audio callback pulls 44,100 Hz stereo
// frames; `pull` keeps an audio clock in time-source ticks that runs a
// little behind the time source, renders every generator at that clock's
// frame times so that queued events land on their frames, and clips the sum.
class audio_system_t {
public:
    static constexpr uint32_t output_rate = 44100;

    // Over the monotonic clock, for a machine that hands in no time source.
    audio_system_t() : audio_system_t(own_clock) {}
    // `source` must outlive the mixer.
    explicit audio_system_t(audio_clock_t& source)
        : time_source(&source),
          ticks_per_second(source.ticks_per_second()),
          ticks_per_frame(ticks_per_second / output_rate),
          resync_window(ticks_per_frame * (output_rate / 10))
    {
    }
    audio_system_t(const audio_system_t&) = delete;
    audio_system_t& operator=(const audio_system_t&) = delete;

    void add_generator(audio_generator_t* generator);
    // Keeps the order of the others; an unknown pointer changes nothing.
    void remove_generator(audio_generator_t* generator);
    // The n-th registered generator or null, under the mixer lock.
    audio_generator_t* generator_at(uint32_t n);
    // Advances the audio clock and writes frames * 2 interleaved samples,
    // clamped to [-1, 1]. Runs on the audio thread.
    void pull(float* output, uint32_t frames);

    steady_audio_clock_t own_clock;
    audio_clock_t* time_source;
    const uint64_t ticks_per_second;
    // Multiplies every generator; a plain store from the main thread.
    std::atomic<float> master_volume{1.0f};
    const uint64_t ticks_per_frame;
    // A tenth of a second of frames.
    const uint64_t resync_window;
    // Time of the next output frame to produce.
    uint64_t clock = 0;
    // `clock` as it stands once every generator has rendered: the first
    // frame of the next render of each. Producers read it on their threads.
    std::atomic<uint64_t> next_start{0};
    uint32_t ahead_count = 0;
    uint64_t ahead_ticks = 0;
    uint32_t behind_count = 0;
    uint64_t behind_ticks = 0;
    std::vector<float> mix;
    std::recursive_mutex lock;
    std::vector<audio_generator_t*> generators;
};
