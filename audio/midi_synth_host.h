#pragma once

// The host operations the software synthesiser back end is written against:
// an audio graph in which a General MIDI software synthesiser feeds the
// host's default output. Every operation returns a status, 0 on success, so
// that any host synthesiser offering them can stand behind the back end.

#include <cstdint>

struct synth_graph_t;
struct synth_unit_t;
using synth_node_t = int32_t;
using synth_status_t = int32_t;

// A unit kind as three four-character codes.
struct synth_component_t {
    uint32_t type = 0;
    uint32_t subtype = 0;
    uint32_t manufacturer = 0;
    uint32_t flags = 0;
    uint32_t mask = 0;
};

constexpr uint32_t four_char_code(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// The host's default audio output and its General MIDI synthesiser.
inline constexpr synth_component_t default_output_component{four_char_code("auou"), four_char_code("def "),
                                                            four_char_code("appl")};
inline constexpr synth_component_t default_synth_component{four_char_code("aumu"), four_char_code("dls "),
                                                           four_char_code("appl")};

class synth_host_t {
public:
    virtual ~synth_host_t() = default;

    virtual synth_status_t new_graph(synth_graph_t** graph) = 0;
    virtual synth_status_t add_node(synth_graph_t* graph, const synth_component_t& description,
                                    synth_node_t* node) = 0;
    virtual synth_status_t connect_node_input(synth_graph_t* graph, synth_node_t source, uint32_t output,
                                              synth_node_t destination, uint32_t input) = 0;
    // Instantiates the units.
    virtual synth_status_t open_graph(synth_graph_t* graph) = 0;
    virtual synth_status_t initialize_graph(synth_graph_t* graph) = 0;
    // `description` may be null.
    virtual synth_status_t node_info(synth_graph_t* graph, synth_node_t node, synth_component_t* description,
                                     synth_unit_t** unit) = 0;
    virtual synth_status_t start_graph(synth_graph_t* graph) = 0;
    // Plays at once; `offset` is in samples.
    virtual synth_status_t midi_event(synth_unit_t* unit, uint32_t status, uint32_t data1, uint32_t data2,
                                      uint32_t offset) = 0;
    virtual synth_status_t stop_graph(synth_graph_t* graph) = 0;
    // Releases the graph and its units, whatever state they are in.
    virtual synth_status_t dispose_graph(synth_graph_t* graph) = 0;
};
