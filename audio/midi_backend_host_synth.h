#pragma once

// General MIDI on the host's own software synthesiser: an audio graph in
// which the synthesiser feeds the host's default output, outside the mixer.
// Each event goes to the synthesiser as it is queued, on the emulation
// thread; the mixer's volume only scales the channels' volume controllers.

#include <memory>

#include "audio/midi_backend_host.h"
#include "audio/midi_synth_host.h"

class midi_osi_macos_backend_t : public midi_host_backend_t {
public:
    // Builds and starts the graph on `host`. Throws
    // `zul::string_exception_t` naming the step that failed and its status;
    // nothing of the graph is left then.
    midi_osi_macos_backend_t(system_t* machine, bool mt32, std::unique_ptr<synth_host_t> host);
    ~midi_osi_macos_backend_t() override;

    void message(uint32_t word, std::vector<uint8_t>& payload) override;

private:
    void send_raw(uint32_t word) override;

    std::unique_ptr<synth_host_t> host;
    synth_unit_t* synthesiser = nullptr;
    synth_graph_t* graph = nullptr;
};
