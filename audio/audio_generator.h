#pragma once

#include "audio/audio_event.h"

#include <array>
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

    // What an event sets, for folding: a setting `kind` (one bit, or none),
    // the kinds of earlier events it makes void when both are applied
    // before the same frame (`replaces`), and the kinds of event between
    // them that keep the earlier one (`kept_by`). Bit 7 is the volume
    // control event's.
    struct setting_t {
        uint8_t kind = 0;
        uint8_t replaces = 0;
        uint8_t kept_by = 0;
    };
    static constexpr uint8_t volume_kind = 0x80;
    // The setting of a non-control event; the base's is none.
    virtual setting_t setting(uint64_t) const { return {}; }

    // How the events a mixer that no longer pulls would hold are kept few
    // (see `settle`). The base folds its settings. A chip's register writes
    // and a synthesiser's messages change a state that the events after
    // them expect, so they are applied to it in their order instead, with
    // no sound (`apply`) or, for a state that only rendering moves on (the
    // notes a synthesiser releases), with the time between them rendered
    // into a buffer nobody hears (`render`).
    enum class unheard_t : uint8_t { fold, apply, render };
    virtual unheard_t unheard() const { return unheard_t::fold; }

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
    void enqueue(audio_event_t&& event, uint64_t now);
    setting_t setting_of(uint64_t word) const;

    // With nothing pulling the mixer (a host without a sound card) every
    // queued event would stay, so the settings that replace one another are
    // folded. The queue is first in first out, so an event is applied no
    // earlier than the latest stamp up to it, its reach. Once the reach is
    // `settle_age` old and more than a resync window past the mixer's next
    // start, the mixer's clock will have jumped past it when it pulls next:
    // every such event is then applied before the same frame, and a later
    // setting voids the earlier ones it replaces with no sound between. A
    // mixer that pulls takes its events well within `settle_age`, so what
    // it plays never changes. A chip or a synthesiser applies its events
    // instead once they are `settle_age` old and the mixer's next start is
    // older by a resync window more: the mixer would apply them at one
    // frame when it pulls again, all but those that the first buffer after
    // its stop reaches, and that buffer plays the state they leave.
    void settle(uint64_t now);
    // Applies the front events of that age with the mixer's lock, which
    // keeps the render out; a mixer that is rendering takes them itself.
    void apply_unheard(uint64_t now);
    // Renders unheard up to the first frame at or after `time`, in pieces,
    // at most `settle_age` of frames for one gap.
    void pass_unheard(uint64_t time, uint64_t start);
    // Applies an event taken from the front.
    void apply(audio_event_t& event);
    // Folds the event at `settled_end` into the run.
    void fold();
    // The render takes the front event.
    void forget_front();
    uint64_t settle_age() const;
    // Events [settled_begin, settled_end) form the run folded under the
    // mixer's next start `settled_under`; all before `settled_end` have been
    // looked at, and `settled_reach` is the reach of the last of them.
    // `settled_voided` of the run are void: control events that change
    // nothing, of no payload, until they are taken out together.
    static constexpr uint64_t voided_word = audio_event_t::control_mask;
    size_t settled_begin = 0;
    size_t settled_end = 0;
    size_t settled_voided = 0;
    uint64_t settled_under = 0;
    uint64_t settled_reach = 0;
    // How many events of the run set each kind, by bit.
    std::array<uint32_t, 8> settled_kinds{};
    // The frame up to which a `render` generator's state has moved unheard,
    // on the grid of the mixer's frames, and the buffer it went to.
    uint64_t unheard_time = 0;
    std::vector<float> unheard_frames;
    static constexpr uint32_t unheard_piece = 1024;
};
