#pragma once

#include "audio/audio_event.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace i386 {
class i386_t;
}
class audio_system_t;

// A sound source. Producers on any thread queue time-stamped events; the
// audio thread applies each one just before the first output frame whose
// time reaches its stamp, and synthesises the frames in between, so sound
// changes keep the spacing the guest gave them and nobody waits for audio.
//
// Everything here is inline or in the render path, so that a generator can be
// declared by code that does not link the mixer.
class audio_generator_t {
public:
    // A generator of no mixer stamps its events 0: due at its next render.
    audio_generator_t() = default;
    // Does not register: the concrete generator does, as its last step.
    audio_generator_t(audio_system_t* owner, const char* label) : mixer(owner), name(label) {}
    virtual ~audio_generator_t() = default;
    audio_generator_t(const audio_generator_t&) = delete;
    audio_generator_t& operator=(const audio_generator_t&) = delete;

    // Adds `frames` interleaved stereo frames, each scaled by `gain`, to what
    // `out` holds. The base has nothing to play.
    virtual void generate_frames(float*, uint32_t, float) {}
    // Applies one non-control event; may take the payload.
    virtual void process_event(uint64_t, std::vector<uint8_t>&) {}
    // Offered every non-control event at queue time; true consumes it.
    virtual bool try_immediate(audio_event_t&) { return false; }

    void queue_event(uint64_t word);
    void queue_event_data(uint64_t word, const uint8_t* data, uint32_t length);
    // The payload is a copy of guest memory; the stamp is no later than
    // `time_limit` (0: due at once). A range the guest cannot read faults
    // before anything is allocated for it.
    void queue_event_guest(uint64_t word, i386::i386_t* cpu, uint32_t linear, uint32_t length, uint64_t time_limit);
    // Moves every byte out of `bytes`.
    void queue_event_vector(uint64_t word, std::deque<uint8_t>& bytes);

    // Audio thread: output frame i belongs to time start + i * ticks_per_frame.
    void render(float* out, uint32_t frames, uint64_t start, uint64_t ticks_per_frame, float master_gain);

    audio_system_t* mixer = nullptr;
    float volume = 1.0f;
    std::recursive_mutex lock;
    std::deque<audio_event_t> events;
    // Read by the statistics overlay on another thread.
    std::atomic<uint64_t> last_event_time{0};
    std::string name;
    // Host bytes held for queued events and for the sound a generator kept
    // from them: each payload plus `record_charge` for its record, so that a
    // flood of tiny blocks weighs what it costs. Streaming producers read it
    // to hold back what the mixer has not played yet.
    std::atomic<uint64_t> held_bytes{0};
    static constexpr uint64_t record_charge = 64;
    static uint64_t charge(const audio_event_t& event) { return record_charge + event.payload.size(); }

private:
    uint64_t stamp();
    void enqueue(audio_event_t&& event);
};
