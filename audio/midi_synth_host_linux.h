#pragma once

// The host synthesiser operations on Linux: the General MIDI synthesiser is
// the built-in soundfont player on a General MIDI font, the default output
// an SDL audio device of its own at 44,100 Hz float stereo. Events wait in a
// small locked queue that the device's callback drains before it renders.

#include <atomic>
#include <filesystem>
#include <vector>

#include "audio/midi_synth_host.h"

class filesystem_base_t;

class linux_synth_host_t : public synth_host_t {
public:
    // Statuses of this layer.
    static constexpr synth_status_t status_bad_graph = -1;
    static constexpr synth_status_t status_bad_component = -2;
    static constexpr synth_status_t status_bad_node = -3;
    static constexpr synth_status_t status_not_connected = -4;
    static constexpr synth_status_t status_no_font = -5;
    static constexpr synth_status_t status_no_audio = -6;
    static constexpr synth_status_t status_not_ready = -7;

    // The distribution's default General MIDI font.
    static constexpr const char* system_font = "/usr/share/sounds/sf2/default-GM.sf2";

    // `font` is the SF2 file the synthesiser plays; empty when there is none,
    // which makes the graph fail to open.
    explicit linux_synth_host_t(std::vector<uint8_t> font);

    // `system_path` when it can be read, else the first "*.sf2" on C:\ of
    // `sound_data`; empty when neither exists.
    static std::vector<uint8_t> find_font(const std::filesystem::path& system_path, filesystem_base_t& sound_data);

    synth_status_t new_graph(synth_graph_t** graph) override;
    synth_status_t add_node(synth_graph_t* graph, const synth_component_t& description, synth_node_t* node) override;
    synth_status_t connect_node_input(synth_graph_t* graph, synth_node_t source, uint32_t output,
                                      synth_node_t destination, uint32_t input) override;
    synth_status_t open_graph(synth_graph_t* graph) override;
    synth_status_t initialize_graph(synth_graph_t* graph) override;
    synth_status_t node_info(synth_graph_t* graph, synth_node_t node, synth_component_t* description,
                             synth_unit_t** unit) override;
    synth_status_t start_graph(synth_graph_t* graph) override;
    synth_status_t midi_event(synth_unit_t* unit, uint32_t status, uint32_t data1, uint32_t data2,
                              uint32_t offset) override;
    synth_status_t stop_graph(synth_graph_t* graph) override;
    synth_status_t dispose_graph(synth_graph_t* graph) override;

    // Graphs of every layer not yet disposed of, and audio devices open.
    static std::atomic<int> live_graphs;
    static std::atomic<int> open_devices;

private:
    std::vector<uint8_t> font;
};
