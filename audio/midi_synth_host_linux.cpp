/*
 * Builds a two-node graph, a soundfont player feeding an SDL device, and reports failures as
 * statuses. Both nodes have to be added before open_graph, which creates the player and the still
 * silent device; the nodes may be connected before or after that, but initialize_graph needs both
 * steps done and start_graph needs initialize_graph. Two threads then share the graph: callers
 * queue events in its unit through midi_event, and SDL's audio thread takes them in render and
 * plays them.
 */
#include "audio/midi_synth_host_linux.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "audio/soundfont/player.h"
#include "audio/soundfont/reader.h"
#include "fs/filesystem_base.h"
#include "game/filesystem_load_file.h"
#include "lib/dospath.h"
#include "lib/exception.h"
#include "lib/safe_buffer.h"

namespace {

constexpr uint64_t max_font_size = 0x40000000;
constexpr int output_rate = 44100;
// Far more than a callback period of MIDI; a flood beyond it is dropped.
constexpr size_t max_queued_events = 65536;

struct synth_event_t {
    uint8_t status, data1, data2;
};

// Flags and mask take no part, so a description that differs only there still names the same unit.
bool same_component(const synth_component_t& a, const synth_component_t& b)
{
    return a.type == b.type && a.subtype == b.subtype && a.manufacturer == b.manufacturer;
}

} // namespace

// The synthesiser unit: the events queued for it.
struct synth_unit_t {
    std::mutex lock;
    std::vector<synth_event_t> queue;
};

struct synth_graph_t {
    enum node_kind_t : synth_node_t { output_node = 1, synth_node = 2 };

    std::optional<synth_node_t> output, synth;
    bool connected = false;
    bool opened = false;
    bool initialized = false;
    bool audio_subsystem = false;
    SDL_AudioDeviceID device = 0;
    // The player holds a bare pointer to the reader, so the order of these members matters:
    // destruction runs backwards and takes the player, then the reader, then the font bytes.
    std::vector<uint8_t> font;
    std::unique_ptr<zul::soundfont::reader_t> reader;
    std::unique_ptr<zul::soundfont::player_t> player;
    synth_unit_t unit;
    // Callback only.
    std::vector<synth_event_t> due;

    static void render(void* userdata, uint8_t* stream, int length);
};

std::atomic<int> linux_synth_host_t::live_graphs{0};
std::atomic<int> linux_synth_host_t::open_devices{0};

void synth_graph_t::render(void* userdata, uint8_t* stream, int length)
{
    auto& graph = *static_cast<synth_graph_t*>(userdata);
    {
        // The lock covers just the swap, so midi_event never waits for rendering. `due` has to be
        // empty by now, or old events would go back into the queue.
        std::lock_guard guard(graph.unit.lock);
        graph.due.swap(graph.unit.queue);
    }
    for (const synth_event_t& event : graph.due)
        graph.player->dispatch(event.status, event.data1, event.data2);
    graph.due.clear();
    std::memset(stream, 0, size_t(length));
    // Two floats make a frame of 8 bytes: a 4,096-byte buffer is 512 frames.
    const uint32_t frames = uint32_t(length) / (2 * sizeof(float));
    auto* out = reinterpret_cast<float*>(stream);
    for (uint32_t channel = 0; channel < graph.player->channels.size(); ++channel)
        graph.player->render(channel, frames, out, float(output_rate), graph.player->master_gain);
}

linux_synth_host_t::linux_synth_host_t(std::vector<uint8_t> font) : font(std::move(font)) {}

std::vector<uint8_t> linux_synth_host_t::find_font(const std::filesystem::path& system_path,
                                                   filesystem_base_t& sound_data)
{
    std::error_code error;
    // The overload taking an error code returns false for a missing path instead of throwing. An
    // empty or oversized file falls through to the sound data as well.
    if (std::filesystem::is_regular_file(system_path, error)) {
        try {
            zul::safe_buffer_t file;
            file.load_file(system_path.string());
            if (file.size() > 0 && file.size() <= max_font_size)
                return std::vector<uint8_t>(file.data(), file.data() + file.size());
        } catch (const std::exception&) {
            // Unreadable: look among the sound data.
        }
    }
    std::vector<filesystem_base_t::dirent_t> entries;
    sound_data.list(dospath_t("C:\\*.SF2"), entries, false);
    if (entries.empty())
        return {};
    std::string path = "C:\\";
    path += entries.front().name.c_str();
    return filesystem_load_file(sound_data, dospath_t(path.c_str()), max_font_size);
}

synth_status_t linux_synth_host_t::new_graph(synth_graph_t** graph)
{
    *graph = new synth_graph_t;
    ++live_graphs;
    return 0;
}

synth_status_t linux_synth_host_t::add_node(synth_graph_t* graph, const synth_component_t& description,
                                            synth_node_t* node)
{
    if (!graph || graph->opened)
        return status_bad_graph;
    // Each kind fits once: a second output or synthesiser is refused with status_bad_component,
    // like an unknown kind.
    if (same_component(description, default_output_component) && !graph->output) {
        *node = *(graph->output = synth_graph_t::output_node);
        return 0;
    }
    if (same_component(description, default_synth_component) && !graph->synth) {
        *node = *(graph->synth = synth_graph_t::synth_node);
        return 0;
    }
    return status_bad_component;
}

synth_status_t linux_synth_host_t::connect_node_input(synth_graph_t* graph, synth_node_t source, uint32_t output,
                                                      synth_node_t destination, uint32_t input)
{
    if (!graph)
        return status_bad_graph;
    // The one connection this layer can make: synthesiser into output.
    if (source != graph->synth || destination != graph->output || output != 0 || input != 0)
        return status_bad_node;
    // A node not yet added is an empty optional, which equals no handle, so connecting too early
    // has already failed with status_bad_node.
    graph->connected = true;
    return 0;
}

synth_status_t linux_synth_host_t::open_graph(synth_graph_t* graph)
{
    if (!graph || !graph->output || !graph->synth)
        return status_bad_graph;
    if (graph->opened)
        return 0;
    if (font.empty())
        return status_no_font;
    try {
        graph->font = font;
        zul::safe_buffer_t view(graph->font.data(), graph->font.size());
        graph->reader = std::make_unique<zul::soundfont::reader_t>(view);
    } catch (const std::exception&) {
        graph->reader.reset();
        return status_no_font;
    }
    graph->player = std::make_unique<zul::soundfont::player_t>(16);
    graph->player->reader = graph->reader.get();

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return status_no_audio;
    // Noted before the device is tried, so dispose_graph gives the subsystem back even when
    // opening the device fails.
    graph->audio_subsystem = true;
    SDL_AudioSpec desired{}, obtained{};
    desired.freq = output_rate;
    desired.format = AUDIO_F32SYS;
    desired.channels = 2;
    // In frames: 512 at 44,100 Hz is about 11.6 ms, the grain at which queued events take effect.
    desired.samples = 512;
    desired.callback = synth_graph_t::render;
    desired.userdata = graph;
    // With no changes allowed, SDL converts for the hardware and the callback sees exactly the
    // format asked for, which render relies on. The device opens paused, so no callback runs
    // before start_graph.
    graph->device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    if (graph->device == 0)
        return status_no_audio;
    ++open_devices;
    graph->opened = true;
    return 0;
}

synth_status_t linux_synth_host_t::initialize_graph(synth_graph_t* graph)
{
    if (!graph || !graph->opened)
        return status_not_ready;
    if (!graph->connected)
        return status_not_connected;
    graph->initialized = true;
    return 0;
}

synth_status_t linux_synth_host_t::node_info(synth_graph_t* graph, synth_node_t node, synth_component_t* description,
                                             synth_unit_t** unit)
{
    if (!graph || !graph->opened)
        return status_not_ready;
    if (node != graph->synth)
        return status_bad_node;
    if (description)
        *description = default_synth_component;
    *unit = &graph->unit;
    return 0;
}

synth_status_t linux_synth_host_t::start_graph(synth_graph_t* graph)
{
    if (!graph || !graph->initialized)
        return status_not_ready;
    SDL_PauseAudioDevice(graph->device, 0);
    return 0;
}

// Leaves the event for the next callback, so the sample offset goes unused. A full queue drops the
// event and still returns 0; events sent while the device is paused wait until it runs again.
synth_status_t linux_synth_host_t::midi_event(synth_unit_t* unit, uint32_t status, uint32_t data1, uint32_t data2,
                                              uint32_t)
{
    if (!unit)
        return status_bad_node;
    std::lock_guard guard(unit->lock);
    if (unit->queue.size() < max_queued_events)
        unit->queue.push_back({uint8_t(status), uint8_t(data1), uint8_t(data2)});
    return 0;
}

synth_status_t linux_synth_host_t::stop_graph(synth_graph_t* graph)
{
    if (!graph)
        return status_bad_graph;
    if (graph->device)
        SDL_PauseAudioDevice(graph->device, 1);
    return 0;
}

// Undoes what open_graph got done, judging by the device id and the subsystem flag, so a graph
// that failed to open can be passed too. The unit lives inside the graph: pointers from node_info
// die here.
synth_status_t linux_synth_host_t::dispose_graph(synth_graph_t* graph)
{
    if (!graph)
        return status_bad_graph;
    // Closing waits for the callback, so the player goes after it.
    if (graph->device) {
        SDL_CloseAudioDevice(graph->device);
        --open_devices;
    }
    if (graph->audio_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete graph;
    --live_graphs;
    return 0;
}
