/*
 * Checks the backend that plays through a synthesiser graph on the host: the order of building,
 * the error for each step, cleanup, messages, volumes, font search and real sound. A probe stands
 * between the backend and the graph layer, logs the calls, can fail a chosen one and passes the
 * rest to a real layer if it has one. The fixture points SDL's disk driver at a file in a
 * temporary folder, so the last test can read back what was played.
 */
#include "audio/midi_backend_host_synth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/audio_event.h"
#include "audio/midi_synth_host_linux.h"
#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "tests/fs/fs_test_support.h"

namespace {

using fs_test::temp_folder_t;
using fs_test::write_host_file;

// 44,100 stereo frames of 32-bit floats.
constexpr uintmax_t audio_bytes_per_second = 44100 * 2 * sizeof(float);

// Records the operations and fails the `fail_at`-th one (1 = new_graph) with
// `failure`; the rest go to `inner`, or succeed when there is none.
struct probe_host_t : synth_host_t {
    // The log is held by reference and must outlive the host; the inner layer is owned.
    probe_host_t(std::vector<std::string>& log, std::unique_ptr<synth_host_t> inner = nullptr, int fail_at = 0)
        : log(log), inner(std::move(inner)), fail_at(fail_at)
    {
    }

    synth_status_t step(const std::string& call, auto&& forward)
    {
        // The call is logged and counted before it can fail, and a failing call never reaches the
        // inner layer. The count starts at 1, so a `fail_at` of 0 fails nothing, while 4 fails the
        // connect after new, add and add.
        log.push_back(call);
        if (++count == fail_at)
            return failure;
        return inner ? forward() : 0;
    }
    synth_status_t new_graph(synth_graph_t** graph) override
    {
        *graph = reinterpret_cast<synth_graph_t*>(&fake_graph);
        // The fake handle is already stored when this step fails, so the backend must go by the
        // status, not the pointer, to know whether a graph exists. An inner layer replaces it with
        // a real handle.
        return step("new", [&] { return inner->new_graph(graph); });
    }
    synth_status_t add_node(synth_graph_t* graph, const synth_component_t& description, synth_node_t* node) override
    {
        *node = description.type == default_output_component.type ? 1 : 2;
        // Without an inner layer the output node is 1 and any other node is 2.
        return step("add", [&] { return inner->add_node(graph, description, node); });
    }
    synth_status_t connect_node_input(synth_graph_t* graph, synth_node_t source, uint32_t output,
                                      synth_node_t destination, uint32_t input) override
    {
        return step("connect", [&] { return inner->connect_node_input(graph, source, output, destination, input); });
    }
    synth_status_t open_graph(synth_graph_t* graph) override
    {
        return step("open", [&] { return inner->open_graph(graph); });
    }
    synth_status_t initialize_graph(synth_graph_t* graph) override
    {
        return step("initialize", [&] { return inner->initialize_graph(graph); });
    }
    synth_status_t node_info(synth_graph_t* graph, synth_node_t node, synth_component_t* description,
                             synth_unit_t** unit) override
    {
        *unit = reinterpret_cast<synth_unit_t*>(&fake_graph);
        return step("info", [&] { return inner->node_info(graph, node, description, unit); });
    }
    synth_status_t start_graph(synth_graph_t* graph) override
    {
        return step("start", [&] { return inner->start_graph(graph); });
    }
    synth_status_t midi_event(synth_unit_t* unit, uint32_t status, uint32_t data1, uint32_t data2,
                              uint32_t offset) override
    {
        // Three hex bytes and a decimal offset, such as \"event 90 3C 40 0\".
        char text[32];
        std::snprintf(text, sizeof text, "event %02X %02X %02X %u", status, data1, data2, offset);
        // Events, stop and dispose do not go through step, so they are neither counted nor made to
        // fail; `fail_at` numbers the eight building steps alone.
        log.push_back(text);
        return inner ? inner->midi_event(unit, status, data1, data2, offset) : 0;
    }
    synth_status_t stop_graph(synth_graph_t* graph) override
    {
        log.push_back("stop");
        return inner ? inner->stop_graph(graph) : 0;
    }
    synth_status_t dispose_graph(synth_graph_t* graph) override
    {
        log.push_back("dispose");
        return inner ? inner->dispose_graph(graph) : 0;
    }

    std::vector<std::string>& log;
    std::unique_ptr<synth_host_t> inner;
    int fail_at;
    int count = 0;
    synth_status_t failure = -10;
    int fake_graph = 0;
};

struct host_synth_test : ::testing::Test {
    // Headless: the disk driver writes the output to a file of the test's.
    host_synth_test()
    {
        // The final 0 keeps a driver already chosen in the environment; the file name on the next
        // line is always replaced, since each test has its own folder.
        setenv("SDL_AUDIODRIVER", "disk", 0);
        setenv("SDL_DISKAUDIOFILE", output_file.c_str(), 1);
    }
    ~host_synth_test() override { unsetenv("SDL_DISKAUDIOFILE"); }

    temp_folder_t output;
    // Needs the folder above to be constructed first. Both are ready before the constructor body
    // passes the path to SDL.
    const std::string output_file = (output / "out.raw").string();

    std::vector<std::string> log;
    std::unique_ptr<midi_osi_macos_backend_t> make(bool mt32)
    {
        auto backend = std::make_unique<midi_osi_macos_backend_t>(nullptr, mt32, std::make_unique<probe_host_t>(log));
        // Drops the building steps, so a test sees only what it sends itself.
        log.clear();
        return backend;
    }
    std::vector<uint8_t> system_font()
    {
        // With no drives mounted, only the system font can be found.
        filesystem_collection_t none;
        return linux_synth_host_t::find_font(linux_synth_host_t::system_font, none);
    }
};

TEST_F(host_synth_test, builds_the_graph_in_order_and_names_the_mode)
{
    {
        // The backend ends with this block, so its destructor's stop and dispose are in the log
        // when it is compared.
        midi_osi_macos_backend_t backend(nullptr, false, std::make_unique<probe_host_t>(log));
        EXPECT_EQ(backend.name, "MacOS Internal MIDI");
        EXPECT_EQ(backend.mode, midi_backend_t::mode_gm);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"new", "add", "add", "connect", "open", "initialize", "info", "start",
                                             "stop", "dispose"}));
    // Asking for MT-32 on this synthesiser gives the GM fallback mode, which also shows in the
    // name.
    auto backend = make(true);
    EXPECT_EQ(backend->name, "MacOS Internal MIDI (GMIDI mode)");
    EXPECT_EQ(backend->mode, midi_backend_t::mode_mt32_on_gm);
}

TEST_F(host_synth_test, a_failing_step_gives_its_message_and_leaves_no_graph)
{
    const char* messages[] = {
        "Unable to create an AUGraph (-10)",
        "Unable to add default output node (-10)",
        "Unable to add default synth node (-10)",
        "Unable to connect synth node to output (-10)",
        "Unable to open audio graph (-10)",
        "Unable to initialize audio graph (-10)",
        "Unable to get synth device from audio graph (-10)",
        "Unable to get start audio graph (-10)",
    };
    // Over the real layer when a font is at hand, so that nothing it opened
    // stays open either.
    const std::vector<uint8_t> font = system_font();
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        log.clear();
        std::unique_ptr<synth_host_t> inner;
        if (!font.empty())
            inner = std::make_unique<linux_synth_host_t>(font);
        try {
            // The destructor of an object whose constructor throws does not run, so the graph has
            // to be disposed of on the failure path itself.
            midi_osi_macos_backend_t backend(nullptr, false, std::make_unique<probe_host_t>(log, std::move(inner), step));
            ADD_FAILURE() << "built";
        } catch (const zul::string_exception_t& error) {
            EXPECT_STREQ(error.what(), messages[step - 1]);
        }
        // The log holds the steps up to the failing one, plus a dispose once a graph exists.
        // Failing step 1 leaves just \"new\"; failing step 5 leaves five entries and the dispose.
        // No stop appears, even when the start fails.
        ASSERT_EQ(log.size(), size_t(step) + (step > 1));
        EXPECT_EQ(log.back() == "dispose", step > 1);
        // Counts kept by the real layer: both must be back at zero after each failed build, not
        // just after the last.
        EXPECT_EQ(linux_synth_host_t::live_graphs, 0);
        EXPECT_EQ(linux_synth_host_t::open_devices, 0);
    }
}

TEST_F(host_synth_test, sends_short_messages_at_once_and_drops_exclusives)
{
    auto backend = make(false);
    std::vector<uint8_t> none;
    // 10C3h is sent as C3 10, with the unused second data byte as 00.
    audio_event_t program{0, 0x10C3, {}};
    EXPECT_TRUE(backend->immediate(program));
    audio_event_t roland{0, 0x41F0, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01, 0x03, 0x75, 0xF7}};
    // The exclusive message is answered with true like the others but leaves nothing in the log.
    EXPECT_TRUE(backend->immediate(roland));
    backend->message(0x403C90, none);
    EXPECT_EQ(log, (std::vector<std::string>{"event C3 10 00 0", "event 90 3C 40 0"}));
}

TEST_F(host_synth_test, volume_scales_the_channel_volumes)
{
    auto backend = make(false);
    std::vector<uint8_t> none;
    // The null buffer works because generate only sends volume messages here and writes no
    // samples.
    backend->generate(nullptr, 512, 1.0f);
    ASSERT_EQ(log.size(), 16u);
    // The scale at 1.0 is a little below 1: 127 goes out as 126.
    EXPECT_EQ(log[0], "event B0 07 7E 0");
    EXPECT_EQ(log[15], "event BF 07 7E 0");
    log.clear();
    // An unchanged gain sends nothing.
    backend->generate(nullptr, 512, 1.0f);
    EXPECT_TRUE(log.empty());
    backend->message(0x6407B2, none);
    backend->generate(nullptr, 512, 0.0625f);
    // The first entry is the game's own message, still at the scale of gain 1.0: 63h is 99. The 16
    // volumes for the new gain follow from index 1, which puts channel 2 at index 3.
    EXPECT_EQ(log[0], "event B2 07 63 0");
    EXPECT_EQ(log[3], "event B2 07 31 0");  // 100 remembered, sent as 49
    log.clear();
    backend->all_notes_off();
    ASSERT_EQ(log.size(), 32u);
    EXPECT_EQ(log[0], "event B0 7B 01 0");
    // Both controllers go to one channel before the next channel is served.
    EXPECT_EQ(log[1], "event B0 78 01 0");
    EXPECT_EQ(log[31], "event BF 78 01 0");
}

TEST_F(host_synth_test, the_font_is_the_systems_else_the_first_among_the_sound_data)
{
    temp_folder_t sound, system;
    filesystem_collection_t drives;
    drives.mount("C:\\", sound.root, "", 0, true);
    // With no font in either place the result is empty, not an error.
    EXPECT_TRUE(linux_synth_host_t::find_font(system / "default.sf2", drives).empty());
    write_host_file(sound / "b.sf2", "BBBB");
    // The system font is missing, so the one on the mounted drive is used.
    EXPECT_EQ(linux_synth_host_t::find_font(system / "default.sf2", drives), (std::vector<uint8_t>{'B', 'B', 'B', 'B'}));
    write_host_file(system / "default.sf2", "SYS");
    // Once both exist, the system font wins.
    EXPECT_EQ(linux_synth_host_t::find_font(system / "default.sf2", drives), (std::vector<uint8_t>{'S', 'Y', 'S'}));

    // A font the synthesiser cannot read is no font.
    std::vector<std::string> none;
    try {
        // `fail_at` is left at 0, so the error comes from the real layer. The graph is created,
        // filled and connected before the one-byte font is turned down at the open step, with
        // status -5.
        midi_osi_macos_backend_t backend(
            nullptr, false,
            std::make_unique<probe_host_t>(none, std::make_unique<linux_synth_host_t>(std::vector<uint8_t>{'S'})));
        ADD_FAILURE() << "built";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Unable to open audio graph (-5)");
    }
    EXPECT_EQ(linux_synth_host_t::live_graphs, 0);
}

TEST_F(host_synth_test, a_note_reaches_the_default_output)
{
    std::vector<uint8_t> font = system_font();
    // This test needs a real font, so it is skipped on machines without one.
    if (font.empty())
        GTEST_SKIP() << "no " << linux_synth_host_t::system_font;
    {
        midi_osi_macos_backend_t backend(nullptr, false, std::make_unique<linux_synth_host_t>(std::move(font)));
        std::vector<uint8_t> none;
        // Program 0 on channel 0, then note 3Ch at full velocity 7Fh.
        backend.message(0x00C0, none);
        backend.message(0x7F3C90, none);
        // A third of a second of output, waited for by what the device has
        // written rather than by the clock: a loaded machine runs it late.
        const uintmax_t wanted = audio_bytes_per_second * 3 / 10;
        std::error_code unread;
        for (int k = 0; k < 3000 && std::filesystem::file_size(output_file, unread) < wanted; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The backend has been destroyed by now, which closes the device before the file is read.
    EXPECT_EQ(linux_synth_host_t::open_devices, 0);
    std::ifstream in(output_file, std::ios::binary);
    std::vector<float> samples;
    float sample;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(sample);
    // The target above is 352800 x 3 / 10 = 105840 bytes, or 26460 floats, well over this minimum.
    ASSERT_GT(samples.size(), 4096u);
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    // Silence would fill the file just as well, so the peak is what shows that the note sounded.
    EXPECT_GT(peak, 0.01f);
}

} // namespace
