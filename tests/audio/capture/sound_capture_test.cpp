// A whole DOS machine under the SDL host with the disk audio driver: the
// test plays a tone on the AdLib and a DMA ramp on the Sound Blaster through
// their ports, as a game would, and reads back what reached the device.

#include "app/system_config.h"
#include "app/system_desc.h"
#include "audio/audio_system.h"
#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "host/os_interface_sdl_base.h"
#include "lib/config_file.h"
#include "machine/system.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* definition = R"({"osenv": "bios", "variants": [{"name": "V", "id": "v", "anchorfiles": ["A"]}]})";
constexpr uint32_t rate = 44100;
// 41h 5622h: 22,050 Hz, so every ramp byte covers exactly two frames.
constexpr uint32_t ramp_rate = 22050;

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
        initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) == 0;
    }
    ~sound_capture_test() override
    {
        machine.reset();
        host.reset();
        if (initialised)
            SDL_Quit();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void out(uint32_t port, uint8_t value) { machine->cpu->port_write<8>(port, value); }
    void adlib(uint8_t reg, uint8_t value)
    {
        out(0x388, reg);
        out(0x389, value);
    }
    // The emulation thread's part: the machine's timers on the host clock.
    void run_for(double seconds)
    {
        const uint64_t end = host->now() + static_cast<uint64_t>(seconds * double(host->ticks_per_second()));
        while (host->now() < end) {
            machine->timers.fire(host->now());
            SDL_Delay(1);
        }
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
    filesystem_collection_t drives;
    config_file_t settings;
    system_desc_t desc;
    system_config_t config;
    std::unique_ptr<os_interface_sdl_base_t> host;
    std::unique_ptr<system_t> machine;
};

TEST_F(sound_capture_test, the_adlib_tone_and_the_sound_blaster_ramp_reach_the_audio_device)
{
    if (!initialised || std::string(SDL_GetCurrentAudioDriver()) != "disk")
        GTEST_SKIP() << "needs SDL with the disk audio driver";
    if (std::system("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs sox";
    host = std::make_unique<os_interface_sdl_base_t>(sdl_library(), folder, folder, drives, settings);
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
    ASSERT_TRUE(machine->adlib && machine->sblaster);
    ASSERT_TRUE(host->start_system(machine.get()));
    const float gain = machine->audio->master_volume.load();

    run_for(0.1);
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
    run_for(0.6);
    adlib(0x43, 0x3F);
    adlib(0xB0, 0x12);
    run_for(0.2);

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
    run_for(0.6);
    out(0x22C, 0xD0);
    run_for(0.1);
    host->stop_system(false);

    const std::vector<float> samples = read_capture();
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, rate);
    size_t tone = 0;
    while (tone < frames && std::fabs(samples[2 * tone]) < 0.01f)
        ++tone;
    ASSERT_LT(tone + rate / 2, frames);
    const double frequency = sox_frequency(tone + rate / 10, rate * 3 / 10);
    EXPECT_NEAR(frequency, 440.0, 5.0);

    // The ramp begins on its first byte, 00h, at full negative scale. The
    // device is fed in real time, so a busy machine may hold or skip a frame
    // where the audio clock resynchronises (the sample-exact check runs on
    // the fake clock in the card's own tests). Here every frame must carry a
    // ramp byte on both sides, and the bytes must climb in order, each held
    // for the two frames of its 22,050 Hz period almost everywhere.
    size_t ramp = tone + rate / 2;
    while (ramp < frames && samples[2 * ramp] > -0.999f * gain)
        ++ramp;
    constexpr size_t checked = 8192;
    ASSERT_LT(ramp + checked, frames);
    auto ramp_byte = [&](float sample) {
        const float level = sample / gain * 128.0f + 128.0f;
        const long byte = std::lround(level);
        EXPECT_NEAR(level, static_cast<float>(byte), 1e-2f);
        return static_cast<uint8_t>(byte);
    };
    size_t climbs = 0, irregular = 0;
    uint8_t previous = ramp_byte(samples[2 * ramp]);
    size_t held = 1;
    for (size_t k = 1; k < checked; ++k) {
        const uint8_t byte = ramp_byte(samples[2 * (ramp + k)]);
        ASSERT_EQ(ramp_byte(samples[2 * (ramp + k) + 1]), byte) << k;
        if (byte == previous) {
            ++held;
            continue;
        }
        irregular += byte != static_cast<uint8_t>(previous + 1) || held != rate / ramp_rate;
        ++climbs;
        previous = byte;
        held = 1;
    }
    EXPECT_GE(climbs, checked * ramp_rate / rate - 16);
    EXPECT_LE(irregular, climbs / 100);
}

} // namespace
