// The guest programs of the multimedia bodies, built by mingw-w64 and run
// on the stepped host clock; each writes what it saw to a file on C:.

#include "tests/audio/cdda_sou_writer.h"
#include "tests/windows/mm/pitch.h"
#include "tests/windows/mm/wav_image.h"
#include "tests/lib/midi/smf_writer.h"
#include "tests/windows/user/program_fixture.h"

#include "audio/audio_system.h"
#include "audio/cdda_generator.h"
#include "audio/devices/midi.h"
#include "dos/cdrom.h"
#include "game/system_config.h"
#include "board/keyboard.h"
#include "board/system.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "board/timers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace windows_test {
namespace {


struct programs_test : program_fixture_t {
    programs_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

    // Keys pressed and released through the keyboard controller's
    // listener half a second in, when `keys` is set.
    void program_starting() override
    {
        if (keys.empty())
            return;
        const timers_t::id_t press = machine->timers.add_timer("Test keys", [this](timers_t::id_t, uint64_t) {
            for (const uint8_t scan : keys) {
                machine->keyboard->key_down(scan);
                machine->keyboard->key_up(scan);
            }
        });
        machine->timers.set_timer(press, config.host->now() + machine_test::fake_host_t::tps / 2, 0);
    }
    std::vector<uint8_t> keys;

};

TEST_F(programs_test, mmwave_streams_headers_and_counts_timer_ticks)
{
    for (const char* format : {"44", "22", "8"}) {
        SCOPED_TRACE(format);
        const std::string error = run_program((std::string("D:\\MMWAVE.EXE ") + format).c_str());
        EXPECT_EQ(error, "");
        EXPECT_EQ(output_file("MMWAVE.TXT"),
                  " caps=00000000 min=00000001 max=000186a0 begin=00000000 begin11=00000061 end=00000000 sleep ok"
                  " devs=00000001 wavecaps=00000000 VELMOX Driver\r\n"
                  " open=00000000 done=00000008 position=00000000 bytes=00010000 reset=00000000 close=00000000\r\n"
                  " kill=00000000 ticks ok killagain=0000000b selfkills=00000001 killdoomed=0000000b\r\n");
    }
}

TEST_F(programs_test, mmdsound_streams_buffers_and_refuses_what_it_cannot_play)
{
    const std::string error = run_program("D:\\MMDSOUND.EXE");
    EXPECT_EQ(error, "");
    EXPECT_EQ(output_file("MMDSOUND.TXT"),
              " enumerate=00000000 again=00000000 devices=00000002 create=00000000 level=00000000 play=00000000 status=00000005 cursors ok volume=00000000"
              " pan=00000000 frequency=00000000 rate=00005622 stop=00000000 stopped=00000000\r\n"
              " query=00000000 positions=00000000 refills=00000006 notifyrelease=00000000 release=00000000\r\n"
              " playing=00000010\r\n"
              " badrate=00000001 biglock=80070057 badformat=88780064 badfrequency=80070057 dsrelease=00000000\r\n");
}

TEST_F(programs_test, mmsound_plays_and_walks_a_wav_file)
{
    // 1,000 frames of 16-bit stereo at 22,050 Hz, behind a LIST chunk.
    std::vector<uint8_t> samples(4000);
    uint32_t sum = 0;
    for (size_t index = 0; index < samples.size(); ++index) {
        samples[index] = uint8_t(index * 13 + 5);
        sum = sum * 31 + samples[index];
    }
    const std::vector<uint8_t> image = wav_image_t()
                                           .riff()
                                           .format(1, 2, 22050, 16)
                                           .chunk("LIST", {'I', 'N', 'F', 'O', 'x', 'y'})
                                           .chunk("data", samples)
                                           .bytes;
    fs_test::write_host_file(output / "SOUND.WAV", std::string(image.begin(), image.end()));
    const std::string error = run_program("D:\\MMSOUND.EXE");
    EXPECT_EQ(error, "");
    char expected_sum[9];
    std::snprintf(expected_sum, sizeof expected_sum, "%08x", sum);
    EXPECT_EQ(output_file("MMSOUND.TXT"),
              " play=00000001 missing=00000000 stop=00000000 snd=00000001 resource=00000001 numbered=00000001"
              " noresource=00000000\r\n"
              " riff=00000000 riffat=00000008 fmt=00000000 fmtat=00000014 fmtsize=00000010 ascend=00000000"
              " data=00000000 dataat=0000003a read=00000fa0 sum=" + std::string(expected_sum) +
                  " close=00000000 avi=00000109 nofile=00000101\r\n");
}

// The left channel of what the machine mixes, pulled every 1,024 frames of
// host time while the program runs, as the host's audio callback pulls it,
// and the MIDI events the pulls take from the generator. A playing CD's
// reader thread is given the real time it needs to stay ahead of the pull,
// which on the stepped clock comes far sooner than on a host.
struct mci_program_test : programs_test {
    void program_starting() override
    {
        programs_test::program_starting();
        constexpr uint64_t period = 1024 * machine_test::fake_host_t::tps / audio_system_t::output_rate;
        const timers_t::id_t pull = machine->timers.add_timer("Test audio", [this](timers_t::id_t, uint64_t) {
            take_midi_words();
            wait_for_cd_sectors();
            std::vector<float> frames(2 * 1024);
            machine->audio->pull(frames.data(), 1024);
            for (size_t frame = 0; frame < 1024; ++frame)
                left.push_back(frames[2 * frame]);
        });
        machine->timers.set_timer(pull, config.host->now() + period, period);
    }
    // An event not yet due stays queued past a pull: only those stamped
    // after the last one taken are new.
    void take_midi_words()
    {
        if (!machine->midi)
            return;
        midi_generator_t& generator = machine->midi->generator;
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        for (const audio_event_t& event : generator.events)
            if (midi_words.empty() || event.time > last_midi_stamp) {
                midi_words.push_back(event.word & 0xFFFFFF);
                last_midi_stamp = event.time;
            }
    }
    void wait_for_cd_sectors()
    {
        cdda_generator_t* cd = machine->cdrom ? machine->cdrom->get_cdda_generator(false) : nullptr;
        if (!cd || !cd->backend->playing)
            return;
        cdda_backend_t& source = *cd->backend;
        for (int waits = 0; waits < 3000; ++waits) {
            {
                const std::lock_guard guard(source.lock);
                if (source.sectors.size() >= 3 || source.next_sector == source.end_sector)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The strongest period from 20 to 100 frames (441 to 2,205 Hz) in a
    // window of 4,096 frames from `start`, as a frequency; 0 for silence.
    double frequency_at(size_t start) const
    {
        return strongest_frequency(left, start, 4096, 20, 100, audio_system_t::output_rate);
    }
    // The first frame whose level passes a tenth of full scale.
    size_t first_loud_frame() const
    {
        for (size_t frame = 0; frame < left.size(); ++frame)
            if (std::fabs(left[frame]) > 0.1f)
                return frame;
        return left.size();
    }
    std::vector<float> left;
    std::vector<uint64_t> midi_words;
    uint64_t last_midi_stamp = 0;
};

// Track 2 of the CD, from a CDDA.SOU on D:, is a second of a 1 kHz tone;
// track 1 is the data track before it.
std::string cd_with_a_tone()
{
    constexpr uint32_t track2 = 1000, sectors = 150, sector_bytes = 2352;
    std::vector<uint8_t> container =
        cdda_test::sou_container(cdda_sou_backend_t::magic, 1, {track2, track2 + sectors});
    for (uint32_t frame = 0; frame < sectors * sector_bytes / 4; ++frame) {
        const int16_t sample = int16_t(std::lround(16000.0 * std::sin(2 * M_PI * 1000.0 * frame / 44100.0)));
        for (int channel = 0; channel < 2; ++channel) {
            container.push_back(uint8_t(sample));
            container.push_back(uint8_t(uint16_t(sample) >> 8));
        }
    }
    return std::string(container.begin(), container.end());
}

TEST_F(mci_program_test, mmmci_plays_a_song_by_strings_and_drives_cd_audio_by_messages)
{
    fs_test::temp_folder_t disc;
    fs_test::write_host_file(disc / "CDDA.SOU", cd_with_a_tone());
    drives.mount("D:", disc.root, "", 0, false);
    // A note at 0 and its end at 1 s; the program stops the song at 1.5 s.
    const smf_writer::bytes_t song = smf_writer::single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
    fs_test::write_host_file(output / "SONG.MID", std::string(song.begin(), song.end()));
    config.audiohw = system_config_t::audio_gmidi;
    const std::string error = run_program("D:\\MMMCI.EXE");
    EXPECT_EQ(error, "");
    EXPECT_EQ(output_file("MMMCI.TXT"),
              " open=00000000 play=00000000 stop=00000000 close=00000000 closed=00000113\r\n"
              " cdopen=00000000 id=000003e9 tmsf=00000000 tracks=00000002 length2=00000200"
              " mode=0000020d cdplay=00000000 cdstop=00000000 cdclose=00000000 gone=00000113\r\n"
              " auxdevs=00000001 auxset=00000000 auxget=00000000 volume=8000ffff joydevs=00000000 joypos=00000000"
              " x=00008000 buttons=00000000\r\n");
    // The note on and off at the generator; the song had ended when it was
    // stopped, so no notes-off follow.
    take_midi_words();
    EXPECT_EQ(midi_words, (std::vector<uint64_t>{0x643C90, 0x003C80}));
    // The tone sounds once the song has been stopped, 1.5 s in.
    const size_t onset = first_loud_frame();
    ASSERT_LT(onset, left.size());
    EXPECT_GT(onset, size_t(audio_system_t::output_rate));
    EXPECT_NEAR(frequency_at(onset + 2048), 1000.0, 10.0);
}

TEST_F(programs_test, mminput_enumerates_sets_the_standard_formats_and_reads_keys_and_a_centred_joystick)
{
    keys = {0x1E, 0x9D};
    const std::string error = run_program("D:\\MMINPUT.EXE");
    EXPECT_EQ(error, "");
    std::istringstream lines(output_file("MMINPUT.TXT"));
    std::string enumeration, keyboard, devices;
    std::getline(lines, enumeration);
    std::getline(lines, keyboard);
    std::getline(lines, devices);
    EXPECT_EQ(enumeration, " create=00000000 VELMOX Keyboard type=00000403 VELMOX Mouse type=00000202 VELMOX Joystick"
                           " type=00000204 enum=00000000 count=00000003\r");
    EXPECT_EQ(devices, " mouse=00000000 format=00000000 release=00000000 joystick=00000000 format=00000000"
                       " device2=00000000 acquire=00000000 poll=00000000 state=00000000 x=00008000 pov=0000ffff"
                       " release2=00000000 release=00000000 unacquire=00000000 releasekeys=00000000"
                       " releaseinput=00000000\r");
    EXPECT_EQ(keyboard, " keyboard=00000000 format=00000000 level=00000000 buffer=00000000 acquire=00000000"
                        " data=00000000 events=00000000 keys=00000004 ofs=0000001e data=00000080 step=00000000"
                        " ofs=0000001e data=00000000 step=00000001 ofs=0000009d data=00000080 step=00000001"
                        " ofs=0000009d data=00000000 step=00000001\r");
}

TEST_F(mci_program_test, mmdx_plays_a_note_by_directmusic_finds_no_directplay_and_answers_the_setup_box)
{
    keys = {0x1C};
    config.audiohw = system_config_t::audio_gmidi;
    const std::string error = run_program("D:\\MMDX.EXE");
    EXPECT_EQ(error, "");
    // The setup box was up until Return was pressed, half a second in.
    EXPECT_EQ(output_file("MMDX.TXT"),
              " coinit=00000000 music=00000000 loader=00000000 collection=00000000 instrument=00000000 same=00000001"
              " releasecollection=00000000 releaseloader=00000000 directsound=00000000 default=00000000"
              " port=00000000 activate=00000000 buffer=00000000 pack=00000000 play=00000000 clock=00000000"
              " time=00000000 rising=00000001 releasebuffer=00000000 releaseport=00000000 releasemusic=00000000\r\n"
              " enumerate=00000000 providers=00000000 lobby=00000000 settings=8877042e size=0000aaaa"
              " lobby2=00000000 releaselobby=00000000 releaselobby2=00000000 directplay=00000000"
              " connections=00000000 providers=00000000 initialize=887700fa releaseplay=00000000\r\n"
              " setup=00000000 held=00000001");
    // The packed note on, as PlayBuffer sent it.
    take_midi_words();
    EXPECT_EQ(midi_words, (std::vector<uint64_t>{0x403C90}));
}

} // namespace
} // namespace windows_test
