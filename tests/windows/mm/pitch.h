#pragma once

// The pitch of a mixed channel: the lag, within a range, at which a window
// of samples best matches itself, as a frequency; and the channel pulled
// from the mixer, and General MIDI on a soundfont of a sampled sine, to
// measure it on.

#include "audio/audio_system.h"
#include "audio/devices/midi.h"
#include "audio/midi_backend_soundfont.h"
#include "fs/filesystem_collection.h"
#include "board/system.h"
#include "tests/audio/soundfont/sf2_writer.h"
#include "tests/fs/fs_test_support.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace windows_test {

// 0 when the samples end before the window and its longest lag, or are
// silent there.
inline double strongest_frequency(const std::vector<float>& samples, size_t start, size_t window, size_t min_lag,
                                  size_t max_lag, uint32_t rate)
{
    if (samples.size() < start + window + max_lag)
        return 0.0;
    size_t best_lag = 0;
    double best = 0.0;
    for (size_t lag = min_lag; lag <= max_lag; ++lag) {
        double sum = 0.0;
        for (size_t k = 0; k < window; ++k)
            sum += double(samples[start + k]) * samples[start + k + lag];
        if (sum > best) {
            best = sum;
            best_lag = lag;
        }
    }
    return best_lag ? double(rate) / double(best_lag) : 0.0;
}

// The left channel of `frames` frames from the mixer, pulled 1,024 at a
// time with the stepped host clock `host_time` moved along, as a host's
// audio callback pulls.
inline std::vector<float> pull_left(audio_system_t& mixer, std::atomic<uint64_t>& host_time,
                                    uint64_t ticks_per_second, uint32_t frames)
{
    std::vector<float> buffer(2 * 1024), left;
    for (uint32_t pulled = 0; pulled < frames; pulled += 1024) {
        host_time += 1024 * ticks_per_second / audio_system_t::output_rate;
        mixer.pull(buffer.data(), 1024);
        for (size_t frame = 0; frame < 1024; ++frame)
            left.push_back(buffer[2 * frame]);
    }
    return left;
}

// The machine's MIDI plays on a soundfont whose melodic preset, program 1,
// is a sine sampled at A4. The back end keeps the font's bytes, so the
// folder it came from can go.
inline void use_sine_font(system_t& machine)
{
    const sf2_test::bytes_t font = sf2_test::sine_font().bytes();
    fs_test::temp_folder_t sound_data;
    fs_test::write_host_file(sound_data / "SINE.SF2", std::string(font.begin(), font.end()));
    filesystem_collection_t drive;
    drive.mount("C:\\", sound_data.root, "", 0, true);
    machine.midi->generator.backend = std::make_unique<midi_sfont_backend_t>(&machine, false, drive, "SINE.SF2");
}

} // namespace windows_test
