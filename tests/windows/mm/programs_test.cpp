// The guest programs of the multimedia bodies, built by mingw-w64 and run
// on the stepped host clock; each writes what it saw to a file on C:.

#include "tests/windows/mm/wav_image.h"
#include "tests/lib/midi/smf_writer.h"
#include "tests/windows/user/program_fixture.h"

#include "audio/midi.h"
#include "game/system_config.h"
#include "machine/keyboard.h"
#include "machine/system.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "machine/timers.h"

#include <cstdio>
#include <sstream>
#include <string>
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

    std::string result_file(const char* name) const
    {
        const auto path = output / name;
        return std::filesystem::exists(path) ? fs_test::read_host_file(path) : "";
    }
};

TEST_F(programs_test, mmwave_streams_headers_and_counts_timer_ticks)
{
    for (const char* format : {"44", "22", "8"}) {
        SCOPED_TRACE(format);
        const std::string error = run_program((std::string("D:\\MMWAVE.EXE ") + format).c_str());
        EXPECT_EQ(error, "");
        EXPECT_EQ(result_file("MMWAVE.TXT"),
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
    EXPECT_EQ(result_file("MMDSOUND.TXT"),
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
    EXPECT_EQ(result_file("MMSOUND.TXT"),
              " play=00000001 missing=00000000 stop=00000000 snd=00000001 resource=00000001 numbered=00000001"
              " noresource=00000000\r\n"
              " riff=00000000 riffat=00000008 fmt=00000000 fmtat=00000014 fmtsize=00000010 ascend=00000000"
              " data=00000000 dataat=0000003a read=00000fa0 sum=" + std::string(expected_sum) +
                  " close=00000000 avi=00000109 nofile=00000101\r\n");
}

TEST_F(programs_test, mmmci_plays_a_song_by_strings_and_drives_cd_audio_by_messages)
{
    // A note at 0 and its end at 1 s; the program stops the song at 1.5 s.
    const smf_writer::bytes_t song = smf_writer::single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
    fs_test::write_host_file(output / "SONG.MID", std::string(song.begin(), song.end()));
    config.audiohw = system_config_t::audio_gmidi;
    const std::string error = run_program("D:\\MMMCI.EXE");
    EXPECT_EQ(error, "");
    // The drive's D: holds files, not audio: one data track, so track 2 is
    // out of range.
    EXPECT_EQ(result_file("MMMCI.TXT"),
              " open=00000000 play=00000000 stop=00000000 close=00000000 closed=00000113\r\n"
              " cdopen=00000000 id=000003e9 tmsf=00000000 tracks=00000001 length2=0000011a"
              " mode=0000020d cdplay=00000000 cdstop=00000000 cdclose=00000000 gone=00000113\r\n"
              " auxdevs=00000001 auxset=00000000 auxget=00000000 volume=8000ffff joydevs=00000000 joypos=00000000"
              " x=00008000 buttons=00000000\r\n");
    // The note on and off at the generator; the song had ended when it was
    // stopped, so no notes-off follow.
    ASSERT_NE(machine->midi, nullptr);
    midi_generator_t& generator = machine->midi->generator;
    const std::lock_guard<std::recursive_mutex> held(generator.lock);
    std::vector<uint64_t> words;
    for (const audio_event_t& event : generator.events)
        words.push_back(event.word & 0xFFFFFF);
    EXPECT_EQ(words, (std::vector<uint64_t>{0x643C90, 0x003C80}));
}

TEST_F(programs_test, mminput_enumerates_sets_the_standard_formats_and_reads_keys_and_a_centred_joystick)
{
    keys = {0x1E, 0x9D};
    const std::string error = run_program("D:\\MMINPUT.EXE");
    EXPECT_EQ(error, "");
    std::istringstream lines(result_file("MMINPUT.TXT"));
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

} // namespace
} // namespace windows_test
