#pragma once

// What the back ends on the host's own MIDI (an output port, the host's
// software synthesiser) share. They render nothing: each event goes out on
// the emulation thread as it is queued, and the mixer's volume only scales
// the channels' volume controllers.
//
// Three threads send (the emulation thread's events, the audio thread's
// volume changes, the main thread's all-notes-off on pause), so every send
// takes `send_lock`; it is never held while the generator's lock is taken.

#include <mutex>

#include "audio/midi_backend.h"
#include "audio/midi_volume.h"

class midi_host_backend_t : public midi_backend_t {
public:
    void generate(float* out, uint32_t frames, float gain) final;
    bool immediate(audio_event_t& event) final;
    void all_notes_off();

    midi_channel_volumes_t volumes;

protected:
    using midi_backend_t::midi_backend_t;

    // One short message as it stands, under `send_lock`.
    virtual void send_raw(uint32_t word) = 0;
    // One short message of the game's: a volume controller leaves scaled.
    void send_short(uint32_t word) { send_raw(volumes.outgoing(word)); }

    std::mutex send_lock;
};
