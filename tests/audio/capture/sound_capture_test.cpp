// A whole DOS machine under the SDL host with the disk audio driver: the
// test plays a tone on the AdLib and a DMA ramp on the Sound Blaster through
// their ports, as a game would, and reads back what reached the device.
//
// Nothing here runs on the wall clock. The host's clock is stepped by the
// test, and the last generator of the mix holds SDL's audio thread at the end
// of every buffer until the test has moved the clock on by that buffer, so
// the file holds the same frames however busy the machine is.

#include "audio/audio_generator.h"
#include "audio/audio_system.h"
#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "host/os_interface_sdl_base.h"
#include "lib/config_file.h"
#include "board/system.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* definition = R"({"osenv": "bios", "variants": [{"name": "V", "id": "v", "anchorfiles": ["A"]}]})";
constexpr uint32_t rate = 44100;
// 41h 5622h: 22,050 Hz, so every ramp byte covers exactly two frames.
constexpr uint32_t ramp_rate = 22050;
// A thousand ticks a frame, so that buffer and frame times are exact.
constexpr uint64_t tick_rate = 1000ull * rate;
// Far beyond any stall of a loaded machine; reached only when the audio
// thread has stopped calling back.
constexpr auto patience = std::chrono::seconds(60);

// The host on a clock that moves only when the test moves it: the machine,
// its timers and the mixer all read `now`.
class stepped_host_t final : public os_interface_sdl_base_t {
public:
    using os_interface_sdl_base_t::os_interface_sdl_base_t;
    uint64_t now() override { return time.load(); }
    uint64_t ticks_per_second() override { return tick_rate; }

    std::atomic<uint64_t> time{tick_rate};
};

// Mixed last, so it runs on the audio thread once every generator has
// rendered a buffer: it counts the buffer and waits there until the test has
// run the machine through the next one, which the next pull then renders.
class buffer_gate_t final : public audio_generator_t {
public:
    void generate_frames(float*, uint32_t frames, float) override
    {
        std::unique_lock hold(guard);
        buffer_frames = frames;
        ++pulls;
        changed.notify_all();
        changed.wait_for(hold, patience, [&] { return open || steps >= pulls; });
    }
    // The test's side: true once the audio thread is parked here for a
    // buffer the test has not yet run; the frames of that buffer in `frames`.
    bool wait_for_pull(uint32_t& frames)
    {
        std::unique_lock hold(guard);
        if (!changed.wait_for(hold, patience, [&] { return pulls > steps; }))
            return false;
        frames = buffer_frames;
        return true;
    }
    void step_done()
    {
        std::lock_guard hold(guard);
        ++steps;
        changed.notify_all();
    }
    // Lets the audio thread run free, as closing the device needs.
    void release()
    {
        std::lock_guard hold(guard);
        open = true;
        changed.notify_all();
    }

private:
    std::mutex guard;
    std::condition_variable changed;
    uint64_t pulls = 0;
    uint64_t steps = 0;
    uint32_t buffer_frames = 0;
    bool open = false;
};

class sound_capture_test : public ::testing::Test {
protected:
    sound_capture_test() : desc(definition, std::strlen(definition))
    {
        folder = std::filesystem::temp_directory_path() / ("velmox-capture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        capture = folder / "capture.raw";
        if (!std::getenv("SDL_VIDEODRIVER")) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
        }
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        // The gate paces the device; its own sleep would only slow the test.
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) == 0;
    }
    ~sound_capture_test() override
    {
        stop();
        machine.reset();
        host.reset();
        if (initialised)
            SDL_Quit();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void start()
    {
        host = std::make_unique<stepped_host_t>(sdl_library(), folder, folder, drives, settings);
        drives.mount("C:", "ram", "", 0, false);
        drives.set_current_directory("C:\\");
        desc.osenv = osenv_t::dos;
        config.desc = &desc;
        config.host = host.get();
        config.filesystems = &drives;
        config.videohw = system_config_t::video_vga;
        config.audiohw = system_config_t::audio_adlib | system_config_t::audio_sb16;
        config.ramkb = 1024;
        machine = std::make_unique<system_t>(config);
        machine->audio->add_generator(&gate);
        started = host->start_system(machine.get());
    }
    // Closes the device, so that the file is complete.
    void stop()
    {
        if (!started)
            return;
        gate.release();
        host->stop_system(false);
        started = false;
    }

    void out(uint32_t port, uint8_t value) { machine->cpu->port_write<8>(port, value); }
    void adlib(uint8_t reg, uint8_t value)
    {
        out(0x388, reg);
        out(0x389, value);
    }
    // The emulation thread's part, a buffer at a time: the clock moves
    // through the buffer the audio thread is waiting to render, firing the
    // machine's timers about every millisecond as the host's loop would.
    // False when the audio device stopped calling back.
    bool run_for(double seconds)
    {
        for (double played = 0; played < seconds;) {
            uint32_t frames = 0;
            if (!gate.wait_for_pull(frames))
                return false;
            for (uint32_t done = 0; done < frames; done += 64) {
                host->time += std::min(64u, frames - done) * (tick_rate / rate);
                machine->timers.fire(host->now());
            }
            gate.step_done();
            played += double(frames) / rate;
        }
        return true;
    }
    std::vector<float> read_capture() const
    {
        std::ifstream file(capture, std::ios::binary);
        std::vector<float> samples;
        float value;
        while (file.read(reinterpret_cast<char*>(&value), sizeof value))
            samples.push_back(value);
        return samples;
    }
    // sox's estimate of the main frequency of the left channel between two
    // frames.
    double sox_frequency(size_t first, size_t frames) const
    {
        const std::string command = "sox -t raw -e floating-point -b 32 -c 2 -r 44100 '" + capture.string() +
                                    "' -n remix 1 trim " + std::to_string(first) + "s " + std::to_string(frames) +
                                    "s stat 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return 0;
        std::string text;
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            text += line;
        pclose(pipe);
        const size_t at = text.find("Rough   frequency:");
        return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 18);
    }

    std::filesystem::path folder;
    std::filesystem::path capture;
    bool initialised = false;
    bool started = false;
    buffer_gate_t gate;
    filesystem_collection_t drives;
    config_file_t settings;
    system_desc_t desc;
    system_config_t config;
    std::unique_ptr<stepped_host_t> host;
    std::unique_ptr<system_t> machine;
};

TEST_F(sound_capture_test, the_adlib_tone_and_the_sound_blaster_ramp_reach_the_audio_device)
{
    if (!initialised || std::string(SDL_GetCurrentAudioDriver()) != "disk")
        GTEST_SKIP() << "needs SDL with the disk audio driver";
    if (std::system("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs sox";
    start();
    ASSERT_TRUE(machine->adlib && machine->sblaster);
    ASSERT_TRUE(started);
    const float gain = machine->audio->master_volume.load();

    ASSERT_TRUE(run_for(0.1));
    // F-number 580, block 4: 440 Hz on channel 0, the modulator silent.
    adlib(0x20, 0x21);
    adlib(0x23, 0x21);
    adlib(0x40, 0x3F);
    adlib(0x43, 0x00);
    adlib(0x60, 0xF0);
    adlib(0x63, 0xF0);
    adlib(0x80, 0x0F);
    adlib(0x83, 0x0F);
    adlib(0xA0, 0x44);
    adlib(0xB0, 0x32);
    ASSERT_TRUE(run_for(0.6));
    adlib(0x43, 0x3F);
    adlib(0xB0, 0x12);
    ASSERT_TRUE(run_for(0.2));

    // 4,096 bytes of ramp, played on channel 1 in auto-initialise blocks.
    for (uint32_t i = 0; i < 4096; ++i)
        machine->cpu->ram[0x20000 + i] = static_cast<uint8_t>(i);
    out(0x0A, 0x05);
    out(0x0B, 0x59);
    out(0x0C, 0x00);
    out(0x02, 0x00);
    out(0x02, 0x00);
    out(0x03, 0xFF);
    out(0x03, 0x0F);
    out(0x83, 0x02);
    out(0x0A, 0x01);
    for (uint8_t b : {0x41, 0x56, 0x22, 0x48, 0xFF, 0x0F, 0x1C})
        out(0x22C, b);
    ASSERT_TRUE(run_for(0.6));
    out(0x22C, 0xD0);
    ASSERT_TRUE(run_for(0.1));
    stop();

    const std::vector<float> samples = read_capture();
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, rate);
    size_t tone = 0;
    while (tone < frames && std::fabs(samples[2 * tone]) < 0.01f)
        ++tone;
    ASSERT_LT(tone + rate / 2, frames);
    const double frequency = sox_frequency(tone + rate / 10, rate * 3 / 10);
    EXPECT_NEAR(frequency, 440.0, 5.0);

    // The ramp begins on its first byte, 00h, at full negative scale, and
    // every byte then holds both sides for the two frames of its 22,050 Hz
    // period, through the block's restarts.
    size_t ramp = tone + rate / 2;
    while (ramp < frames && samples[2 * ramp] > -0.999f * gain)
        ++ramp;
    constexpr size_t checked = 8192;
    ASSERT_LT(ramp + checked, frames);
    size_t wrong = 0;
    for (size_t k = 0; k < checked; ++k) {
        const float expected = (static_cast<float>(static_cast<uint8_t>(k * ramp_rate / rate)) - 128.0f) / 128.0f;
        for (int side = 0; side < 2; ++side) {
            const float sample = samples[2 * (ramp + k) + side] / gain;
            if (std::fabs(sample - expected) > 1e-4f && wrong++ < 8)
                ADD_FAILURE() << "frame " << k << " side " << side << ": " << sample << ", not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace
