// The MIDI of a whole machine: bytes written to the MPU-401 sound in the
// mix, and the back end a launch gets from its settings and sound data.

#include "audio/audio_system.h"
#include "audio/devices/midi.h"
#include "audio/devices/midi_backend_factories.h"
#include "audio/midi_backend_host_synth.h"
#include "audio/midi_mt32emu_service.h"
#include "audio/midi_synth_host_linux.h"
#include "fs/filesystem_collection.h"
#include "lib/config_file.h"
#include "tests/audio/mt32emu_stub_library.h"
#include "tests/audio/soundfont/sf2_writer.h"
#include "tests/fs/fs_test_support.h"
#include "tests/machine/devices_fixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace machine_test {
namespace {

using fs_test::temp_folder_t;
using fs_test::write_host_file;

// Accumulates in double so that a long buffer of small squares keeps its precision. The count must
// not be 0, which would divide by zero; the callers pass whole buffers.
float rms(const float* samples, size_t count)
{
    double sum = 0.0;
    for (size_t k = 0; k < count; ++k)
        sum += double(samples[k]) * samples[k];
    return float(std::sqrt(sum / double(count)));
}

class midi_mix_test : public devices_fixture_t {
protected:
    // Integer division gives whole ticks per frame. pull() instead multiplies by the frame count
    // first and divides last, so that its rounding does not add up frame by frame.
    static constexpr uint64_t tick_per_frame = fake_host_t::tps / audio_system_t::output_rate;

    midi_mix_test()
    {
        // The audio hardware is chosen before boot(), since the devices of the machine follow from
        // the configuration.
        config.audiohw = system_config_t::audio_gmidi;
        boot();
    }
    // The host clock stays this far ahead of the mixer's, as a real host's
    // audio callback trails the emulation.
    void pull(std::vector<float>& out)
    {
        // Samples are interleaved stereo, so a buffer of 2048 floats is 1024 frames. The host
        // clock moves only after the pull, and the mix therefore sees the time the test has set.
        machine->audio->pull(out.data(), uint32_t(out.size() / 2));
        host.time += uint64_t(out.size() / 2) * fake_host_t::tps / audio_system_t::output_rate;
    }
    void write(std::initializer_list<uint8_t> bytes)
    {
        // Each byte is its own 8-bit write to the data port 330h, so a message completes only with
        // its last byte.
        for (uint8_t byte : bytes)
            out(0x330, byte);
    }
};

// Places a note 100 frames after a known mixer position, checks the exact frame where sound
// begins, then compares the level while it is held with the level long after its release.
TEST_F(midi_mix_test, a_note_through_the_port_sounds_from_its_frame_and_fades)
{
    ASSERT_EQ(machine->midi->generator.backend->name, "oplmidi");
    std::vector<float> buffer(2048);
    // The first pull puts the mixer's clock one frame behind 1 s.
    const uint64_t start = fake_host_t::tps;
    host.time = start;
    // Called on the mixer directly, because the fixture's pull() would also move the host clock
    // away from start.
    machine->audio->pull(buffer.data(), 1024);

    // Frame i of the next pull stands at start + (i - 1) frames.
    host.time = start + 100 * tick_per_frame;
    // Program 0 on channel 0, then note 45h at full velocity. Stamped at start + 100 frames, the
    // note belongs to frame 101, as frame i stands at start + (i - 1).
    write({0xC0, 0x00, 0x90, 0x45, 0x7F});
    // Moves the host clock past the end of the coming 1024 frames, so that the mixer does not run
    // ahead of it.
    host.time = start + 2048 * tick_per_frame;
    pull(buffer);
    // Frames 0 to 100 come before the stamp and must be exactly silent, in both channels.
    for (size_t k = 0; k < 2 * 101; ++k)
        ASSERT_EQ(buffer[k], 0.0f) << "frame " << k / 2;
    float onset = 0.0f;
    // Takes the peak of four frames, since a waveform may begin at or near zero.
    for (size_t k = 2 * 101; k < 2 * 105; ++k)
        onset = std::max(onset, std::fabs(buffer[k]));
    EXPECT_GT(onset, 0.0f);
    // The buffer is overwritten by each pull, so the level below is that of the last 1024 frames
    // alone.
    for (int i = 0; i < 20; ++i)
        pull(buffer);
    const float playing = rms(buffer.data(), buffer.size());
    EXPECT_GT(playing, 0.01f);

    // Running status carries the note-off; three seconds of release later
    // the note has faded.
    write({0x45, 0x00});
    // 130 pulls of 1024 frames are 133,120 frames, about three seconds at 44,100 frames a second.
    for (int i = 0; i < 130; ++i)
        pull(buffer);
    EXPECT_LT(rms(buffer.data(), buffer.size()), playing / 100);
}

// Records the events of a host synthesiser and answers every step with 0.
struct recording_synth_t : synth_host_t {
    explicit recording_synth_t(std::vector<uint32_t>& events) : events(events) {}
    // The out parameters stay unwritten throughout; no method here looks at the graph, node or
    // unit it is handed.
    synth_status_t new_graph(synth_graph_t**) override { return 0; }
    synth_status_t add_node(synth_graph_t*, const synth_component_t&, synth_node_t*) override { return 0; }
    synth_status_t connect_node_input(synth_graph_t*, synth_node_t, uint32_t, synth_node_t, uint32_t) override
    {
        return 0;
    }
    synth_status_t open_graph(synth_graph_t*) override { return 0; }
    synth_status_t initialize_graph(synth_graph_t*) override { return 0; }
    synth_status_t node_info(synth_graph_t*, synth_node_t, synth_component_t*, synth_unit_t**) override { return 0; }
    synth_status_t start_graph(synth_graph_t*) override { return 0; }
    synth_status_t midi_event(synth_unit_t*, uint32_t status, uint32_t data1, uint32_t data2, uint32_t) override
    {
        // Packs the message with the status lowest: 90h, 3Ch, 40h becomes 403C90h.
        events.push_back(status | data1 << 8 | data2 << 16);
        return 0;
    }
    synth_status_t stop_graph(synth_graph_t*) override { return 0; }
    synth_status_t dispose_graph(synth_graph_t*) override { return 0; }
    // Belongs to the test, which must declare it before the machine so that it outlives the back
    // end holding this layer.
    std::vector<uint32_t>& events;
};

// A launch with settings and a user folder. Its synthesiser has no default
// font unless a test gives it a layer of its own.
class launch_host_t : public fake_host_t {
public:
    std::filesystem::path user;
    std::vector<std::string> synth_errors;
    // While unset, the back end gets the Linux layer, whose font lookup is given an empty
    // collection and finds nothing.
    std::function<std::unique_ptr<synth_host_t>()> synth_layer;
    const mt32emu_service_t* mt32emu = nullptr;

    std::filesystem::path user_path() override { return user; }
    bool get_mt32emu_service(const mt32emu_service_t** service) override
    {
        *service = mt32emu;
        // The pointer is written even when null; the return value tells the caller whether there
        // is a library.
        return mt32emu != nullptr;
    }
    midi_backend_t* create_midi_backend(system_t& machine, bool mt32, const char*) override
    {
        filesystem_collection_t none;
        std::unique_ptr<synth_host_t> layer =
            synth_layer ? synth_layer()
                        : std::make_unique<linux_synth_host_t>(linux_synth_host_t::find_font(user / "no.sf2", none));
        try {
            // The layer moves into the back end, and the new back end goes to the caller as a raw
            // pointer.
            return new midi_osi_macos_backend_t(&machine, mt32, std::move(layer));
        } catch (const zul::string_exception_t& error) {
            // Noted for the test and thrown on, so the launch code still sees the failure and can
            // try another back end.
            synth_errors.push_back(error.what());
            throw;
        }
    }
};

// Prepares all that a launch needs but leaves building the machine to each test, which can first
// change folders, settings or host. Settings and host outlast a machine, so a second launch in the
// same test finds what the first one stored.
class midi_launch_test : public ::testing::Test {
protected:
    midi_launch_test() : desc(definition, std::strlen(definition))
    {
        // SDL's disk driver writes sound to a file instead of a device. The 0 keeps a driver
        // already set in the environment, while the 1 below forces the file into this test's own
        // folder.
        setenv("SDL_AUDIODRIVER", "disk", 0);
        setenv("SDL_DISKAUDIOFILE", (user / "out.raw").c_str(), 1);
        host.user = user.root;
        host.program_folder = program.root;
        drives.mount("C:", "ram", "", 0, false);
        desc.configid = "game1";
        // Replaces the environment named in the definition.
        desc.osenv = osenv_t::dos;
        // The configuration holds pointers to the fixture's members, which outlive any machine
        // built in a test body.
        config.desc = &desc;
        config.host = &host;
        config.filesystems = &drives;
        config.settings = &settings;
        config.videohw = system_config_t::video_vga;
        config.audiohw = system_config_t::audio_gmidi;
        config.ramkb = 1024;
    }
    // The path points into the folder of this test, so it must not stay behind for the next one.
    ~midi_launch_test() override { unsetenv("SDL_DISKAUDIOFILE"); }

    std::string stored(const char* name = "gmidiconfig")
    {
        config_section_t section(settings, "game1");
        return section.get_string(name, "");
    }

    static constexpr const char* definition =
        R"({"osenv": "bios", "variants": [{"name": "V", "id": "v", "anchorfiles": ["A"]}]})";
    temp_folder_t user, program;
    launch_host_t host;
    config_file_t settings;
    filesystem_collection_t drives;
    system_desc_t desc;
    system_config_t config;
};

// The font is written before the machine is built, because the back end is chosen during
// construction. An empty synth_errors shows that the host synthesiser, which fails here without a
// font, was not tried.
TEST_F(midi_launch_test, an_empty_configuration_takes_a_soundfont_among_the_sound_data)
{
    const sf2_test::bytes_t font = sf2_test::sine_font().bytes();
    write_host_file(user / "sounddata/gm.sf2", std::string(font.begin(), font.end()));
    system_t machine(config);
    ASSERT_NE(machine.midi, nullptr);
    EXPECT_EQ(machine.midi->generator.backend->name, "gm.sf2");
    EXPECT_EQ(machine.midi->generator.name, "GMIDI/gm.sf2");
    EXPECT_EQ(stored(), "gm.sf2");
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_TRUE(host.synth_errors.empty());
}

TEST_F(midi_launch_test, the_resource_drive_offers_its_sound_data_behind_the_users)
{
    const sf2_test::bytes_t font = sf2_test::sine_font().bytes();
    temp_folder_t resource_folder;
    write_host_file(resource_folder / "sounddata/shipped.sf2", std::string(font.begin(), font.end()));
    filesystem_collection_t resources;
    resources.mount("I:\\", resource_folder.root, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    config.resources = &resources;
    {
        // Lives in its own scope so that the first machine is gone before the second launch.
        system_t machine(config);
        EXPECT_EQ(machine.midi->generator.backend->name, "shipped.sf2");
    }
    EXPECT_EQ(stored(), "shipped.sf2");
    // The same name among the user's sound data hides the shipped font.
    write_host_file(user / "sounddata/shipped.sf2", "");
    // The stored name now leads to the user's file instead of the shipped font; this launch warns
    // once and ends at oplmidi.
    system_t machine(config);
    EXPECT_EQ(machine.midi->generator.backend->name, "oplmidi");
    EXPECT_EQ(host.warnings.size(), 1u);
}

TEST_F(midi_launch_test, without_a_font_the_host_synthesiser_fails_and_oplmidi_plays)
{
    system_t machine(config);
    ASSERT_NE(machine.midi, nullptr);
    EXPECT_EQ(machine.midi->generator.backend->name, "oplmidi");
    // One entry means one attempt, and the count of live graphs below shows that the failed
    // attempt released its graph.
    EXPECT_EQ(host.synth_errors, std::vector<std::string>{"Unable to open audio graph (-5)"});
    EXPECT_EQ(linux_synth_host_t::live_graphs, 0);
    EXPECT_EQ(stored(), "oplmidi");
    EXPECT_TRUE(host.warnings.empty());

    // The stored name is honoured on the next launch without a warning.
    system_t again(config);
    EXPECT_EQ(again.midi->generator.backend->name, "oplmidi");
    EXPECT_TRUE(host.warnings.empty());
}

// The synthesiser fails as in the test before, but here a name was requested, so the user is told
// which one and why.
TEST_F(midi_launch_test, a_configuration_that_fails_warns_and_is_replaced)
{
    {
        config_section_t section(settings, "game1");
        section.set_string("gmidiconfig", "Gone Port");
    }
    system_t machine(config);
    EXPECT_EQ(machine.midi->generator.backend->name, "oplmidi");
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Error in requested MIDI configuration (Gone Port), falling "
                                                      "back to default instead:\n\nUnable to open audio graph (-5)"});
    EXPECT_EQ(stored(), "oplmidi");
}


TEST_F(midi_launch_test, pausing_silences_the_host_synthesiser)
{
    std::vector<uint32_t> events;
    host.synth_layer = [&] { return std::make_unique<recording_synth_t>(events); };
    system_t machine(config);
    ASSERT_EQ(machine.midi->generator.backend->name, "MacOS Internal MIDI");
    EXPECT_EQ(stored(), "MacOS Internal MIDI");
    // Taken at once, on the emulation thread.
    for (uint8_t byte : {0x90, 0x3C, 0x40})
        machine.midi->write_data(midi_t::data_port, byte);
    EXPECT_EQ(events, std::vector<uint32_t>{0x403C90});
    EXPECT_TRUE(machine.midi->generator.events.empty());
    midi_host_backend_factories().silence_synthesiser(machine);
    // The note plus two controllers on each of 16 channels: 1 + 32.
    ASSERT_EQ(events.size(), 33u);
    // Controller 7Bh, all notes off, on channel 0 comes first; controller 78h, all sound off, on
    // channel 15 comes last.
    EXPECT_EQ(events[1], 0x017BB0u);
    EXPECT_EQ(events[32], 0x0178BFu);
}

// The stub does not judge ROM contents, so short texts under the expected file names are enough.
TEST_F(midi_launch_test, mt32_music_plays_on_the_library_with_the_users_roms)
{
    stub_library_t library;
    host.mt32emu = library.service;
    write_host_file(user / "sounddata/mt32_pcm.rom", "PCM");
    write_host_file(user / "sounddata/mt32_control.rom", "CONTROL");
    config.audiohw = system_config_t::audio_mt32;
    {
        system_t machine(config);
        EXPECT_EQ(machine.midi->generator.name, "MT-32/mt32emu");
        EXPECT_EQ(stored("mt32config"), "mt32emu");
        EXPECT_TRUE(host.warnings.empty());
        // Discards the calls made while launching, so the search below can match only what
        // follows.
        library.take_calls();
        for (uint8_t byte : {0x91, 0x3C, 0x40})
            machine.midi->write_data(midi_t::data_port, byte);
        std::vector<float> out(2 * 64);
        // Queued events reach a back end when the mixer renders, so the note is looked for after a
        // pull.
        machine.audio->pull(out.data(), 64);
        EXPECT_NE(std::string(library.take_calls()).find("short 403C91\n"), std::string::npos);
    }
}

} // namespace
} // namespace machine_test
