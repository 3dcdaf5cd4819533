#pragma once

// General MIDI on the host's own software synthesiser: an audio graph in
// which the synthesiser feeds the host's default output, outside the mixer.
// Each event goes to the synthesiser as it is queued, on the emulation
// thread; the mixer's volume only scales the channels' volume controllers.
//
// Three threads send (the emulation thread's events, the audio thread's
// volume changes, the main thread's all-notes-off on pause), so every send
// takes `send_lock`; it is never held while the generator's lock is taken.

#include <memory>
#include <mutex>

#include "audio/midi_backend.h"
#include "audio/midi_volume.h"
#include "audio/midi_synth_host.h"

class midi_osi_macos_backend_t : public midi_backend_t {
public:
    // Builds and starts the graph on `host`. Throws
    // `zul::string_exception_t` naming the step that failed and its status;
    // nothing of the graph is left then.
    midi_osi_macos_backend_t(system_t* machine, bool mt32, std::unique_ptr<synth_host_t> host);
    ~midi_osi_macos_backend_t() override;

    void generate(float* out, uint32_t frames, float gain) override;
    void message(uint32_t word, std::vector<uint8_t>& payload) override;
    bool immediate(audio_event_t& event) override;
    void all_notes_off();

    midi_channel_volumes_t volumes;

private:
    void send_short(uint32_t word);

    std::unique_ptr<synth_host_t> host;
    synth_unit_t* synthesiser = nullptr;
    synth_graph_t* graph = nullptr;
    std::mutex send_lock;
};
