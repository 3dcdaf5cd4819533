/*
 * Plays General MIDI through a graph of two nodes, a synthesiser feeding the default output. The
 * constructor adds and connects the nodes, then opens, initialises and starts the graph, and
 * disposes of it if a step fails. Messages then pass under send_lock through send_short and
 * send_raw to the synthesiser unit.
 */
#include "audio/midi_backend_host_synth.h"

#include "host_port/midi_backends.h"
#include "lib/exception.h"

midi_osi_macos_backend_t::midi_osi_macos_backend_t(system_t* machine, bool mt32, std::unique_ptr<synth_host_t> host)
    : midi_host_backend_t(machine, mt32 ? mode_mt32_on_gm : mode_gm), host(std::move(host))
{
    synth_graph_t* made = nullptr;
    // There is no graph to dispose of yet, so this failure is handled apart from check. The
    // parameter host has been moved from, so the member must be reached through this->.
    if (synth_status_t status = this->host->new_graph(&made))
        throw zul::string_exception_t("Unable to create an AUGraph (%d)", status);
    // Every later failure disposes of the graph before it leaves.
    auto check = [&](synth_status_t status, const char* message) {
        if (status == 0)
            return;
        this->host->dispose_graph(made);
        throw zul::string_exception_t(message, status);
    };
    synth_node_t output = 0, synth = 0;
    check(this->host->add_node(made, default_output_component, &output), "Unable to add default output node (%d)");
    check(this->host->add_node(made, default_synth_component, &synth), "Unable to add default synth node (%d)");
    check(this->host->connect_node_input(made, synth, 0, output, 0), "Unable to connect synth node to output (%d)");
    check(this->host->open_graph(made), "Unable to open audio graph (%d)");
    check(this->host->initialize_graph(made), "Unable to initialize audio graph (%d)");
    // A node has its audio unit only once the graph is open, so this cannot move above open_graph.
    check(this->host->node_info(made, synth, nullptr, &synthesiser), "Unable to get synth device from audio graph (%d)");
    check(this->host->start_graph(made), "Unable to get start audio graph (%d)");
    // Kept only after every step has succeeded. The destructor does not run for a constructor that
    // throws, which is why check does the disposal itself.
    graph = made;
    name = internal_midi_name;
    if (mt32)
        name += " (GMIDI mode)";
}

midi_osi_macos_backend_t::~midi_osi_macos_backend_t()
{
    host->stop_graph(graph);
    host->dispose_graph(graph);
}

void midi_osi_macos_backend_t::message(uint32_t word, std::vector<uint8_t>& payload)
{
    // The synthesiser is General MIDI only: System Exclusive never reaches it.
    if (!payload.empty())
        return;
    std::lock_guard guard(send_lock);
    send_short(word);
}

void midi_osi_macos_backend_t::send_raw(uint32_t word)
{
    host->midi_event(synthesiser, uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), 0);
}
