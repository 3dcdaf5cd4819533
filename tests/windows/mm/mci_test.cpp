// MCI by messages and by strings: device ids and names, the CD arithmetic on
// a made-up track table, the CD generator's play and level words, the
// sequencer's play and stop, and the command strings' tokens.

#include "tests/lib/midi/smf_writer.h"
#include "tests/windows/kernel/files_fixture.h"

#include "audio/cdda_generator.h"
#include "audio/devices/midi.h"
#include "windows/mm/mci_device.h"
#include "windows/mm/mci_string_scanner.h"

#include <gtest/gtest.h>

#include <mutex>

namespace windows_test {
namespace {

using windows::mci_cdaudio_t;
using windows::mci_device_t;
using windows::mci_sequencer_file_t;

constexpr uint32_t mci_open = 0x803, mci_close = 0x804, mci_play = 0x806, mci_stop = 0x808, mci_set = 0x80D,
                   mci_status = 0x814;
constexpr uint32_t mci_from = 4, mci_to = 8, mci_track = 0x10;
constexpr uint32_t open_element = 0x200, open_alias = 0x400, open_type = 0x2000;
constexpr uint32_t format_msf = 2, format_tmsf = 10;

// A disc of the given entry starts, the last one the lead-out.
class fake_disc_t : public cdda_backend_t {
public:
    explicit fake_disc_t(const std::vector<uint32_t>& starts) : cdda_backend_t(nullptr)
    {
        for (uint32_t start : starts)
            tracks.push_back({start, 0, 0, {}});
    }
    ~fake_disc_t() override { stop_worker(); }
    bool read_sector(uint8_t*, const track_t&, uint32_t) override { return false; }

private:
    void load_track_list() override {}
};

TEST(MciRecords, TypeNamesAreExact)
{
    const struct {
        const char16_t* name;
        uint32_t type;
    } cases[] = {{u"sequencer", 523}, {u"cdaudio", 516}, {u"waveaudio", 522},
                 {u"CDAudio", 0},     {u"cdaudio ", 0},  {u"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(windows::mci_device_type_from_name(c.name), c.type);
}

TEST(MciRecords, NamesJoinTypeAndElement)
{
    const mci_sequencer_file_t song(u"C:\\A.MID");
    EXPECT_TRUE(song.name == u"sequencer!C:\\A.MID");
    EXPECT_EQ(song.type, mci_device_t::devtype_sequencer);
    EXPECT_EQ(song.time_format, 0u);
    EXPECT_EQ(song.midi_file, nullptr);
    const mci_cdaudio_t cd(nullptr);
    EXPECT_TRUE(cd.name == u"cdaudio");
    EXPECT_TRUE(cd.element.empty());
    EXPECT_EQ(cd.type, mci_device_t::devtype_cd_audio);
}

TEST(MciStrings, TokensSplitAtBlanksAndQuotes)
{
    const struct {
        const char16_t* command;
        std::vector<std::u16string> tokens;
    } cases[] = {
        {u"", {}},
        {u"  \t\r\nOpen  CDAudio", {u"open", u"cdaudio"}},
        {u"open \"C:\\MUSIC\\TITLE.MID\" alias BGM", {u"open", u"c:\\music\\title.mid", u"alias", u"bgm"}},
        // The unit after a closing quote is passed over.
        {u"\"abc\"def", {u"abc", u"ef"}},
        // A tab inside a word does not end it.
        {u"play\tcd", {u"play\tcd"}},
        // A quote left open ends the list.
        {u"open \"c:\\a b.mid alias x", {u"open"}},
    };
    for (const auto& row : cases) {
        const std::vector<zul::string_t<char16_t>> tokens = windows::mci_string_scanner_t::tokens(row.command);
        EXPECT_EQ(std::vector<std::u16string>(tokens.begin(), tokens.end()), row.tokens);
    }
}

class mci_test : public files_fixture_t {
protected:
    void SetUp() override
    {
        files_fixture_t::SetUp();
        machine->midi = new midi_t(*machine, false);
    }
    windows_process_t& p() { return process(); }

    // The generator of a made-up disc: three tracks at 0, 1000 and 5000 and
    // the lead-out at 9000 unless given.
    cdda_generator_t& disc(std::vector<uint32_t> starts = {0, 1000, 5000, 9000})
    {
        discs.push_back(std::make_unique<cdda_generator_t>(*machine->audio, std::make_unique<fake_disc_t>(starts),
                                                           "fake"));
        return *discs.back();
    }
    // A CD device on `generator`, registered under `id` as the MCI core
    // would.
    mci_cdaudio_t& cd_device(cdda_generator_t& generator, uint16_t id = 2000)
    {
        auto device = std::make_unique<mci_cdaudio_t>(&generator);
        device->id = id;
        mci_cdaudio_t& made = *device;
        p().mci_devices[id] = std::move(device);
        return made;
    }
    static std::vector<uint64_t> take(audio_generator_t& generator)
    {
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        std::vector<uint64_t> words;
        for (const audio_event_t& event : generator.events)
            words.push_back(event.word & 0xFFFFFFFFFFFFFF);
        generator.events.clear();
        return words;
    }

    uint32_t command(uint32_t id, uint32_t message, uint32_t flags, std::vector<uint32_t> parms)
    {
        const uint32_t block = at(0x400);
        for (size_t i = 0; i < parms.size(); ++i)
            put32(block + 4 * uint32_t(i), parms[i]);
        return call("mciSendCommandA", {id, message, flags, block}, "winmm.dll").eax;
    }
    uint32_t parm(uint32_t index) { return get32(at(0x400) + 4 * index); }
    // MCI_OPEN with a type string and an alias; the id in wDeviceID.
    uint32_t open(const char* type, const char* alias, uint32_t extra_flags = 0, const char* element = "")
    {
        return command(0, mci_open, open_type | open_alias | extra_flags,
                       {0, 0xABCD0000, put(at(0x100), std::string(type)), put(at(0x140), std::string(element)),
                        put(at(0x180), std::string(alias))});
    }
    uint32_t string(const char* text) { return call("mciSendStringA", {put(at(0x200), std::string(text)), 0, 0, 0}, "winmm.dll").eax; }
    // dwReturn of MCI_STATUS, or the error when `error` is given.
    uint32_t status(uint32_t id, uint32_t item, uint32_t track = 0, uint32_t flags = 0, uint32_t* error = nullptr)
    {
        const uint32_t result = command(id, mci_status, flags | (track ? mci_track : 0), {0, 0xEEEE, item, track});
        if (error)
            *error = result;
        else
            EXPECT_EQ(result, 0u) << item;
        return parm(1);
    }
    void put_song(const smf_writer::bytes_t& file)
    {
        write_file("GAME\\SONG.MID", std::string(file.begin(), file.end()));
    }

    std::vector<std::unique_ptr<cdda_generator_t>> discs;
};

TEST_F(mci_test, ids_count_from_1000_and_a_failed_open_uses_none)
{
    EXPECT_EQ(open("cdaudio", "cd"), 0u);
    EXPECT_EQ(parm(1), 0xABCD0000u | 1000);
    // A second "cdaudio" answers the open device, without its new alias.
    EXPECT_EQ(open("cdaudio", "cd2"), 0u);
    EXPECT_EQ(parm(1) & 0xFFFF, 1000u);
    EXPECT_EQ(p().mci_device_named(u"cd2"), nullptr);
    EXPECT_EQ(open("cdaudio", "CD"), 289u);
    // Missing and damaged files, and a type named in other letter case.
    EXPECT_EQ(open("sequencer", "m", open_element, "NONE.MID"), 275u);
    put_song({'M', 'T', 'h'});
    EXPECT_EQ(open("sequencer", "m", open_element, "SONG.MID"), 296u);
    EXPECT_EQ(open("CDAudio", "x"), 263u);
    EXPECT_EQ(p().mci_next_id, 1001u);

    put_song(smf_writer::single_track({0x00, 0x90, 60, 100}));
    EXPECT_EQ(open("sequencer", "m", open_element, "SONG.MID"), 0u);
    EXPECT_EQ(parm(1) & 0xFFFF, 1001u);
    EXPECT_TRUE(p().mci_device_named(u"sequencer!SONG.MID") != nullptr);
    // Closing frees the alias for the next open.
    EXPECT_EQ(command(1001, mci_close, 0, {}), 0u);
    EXPECT_EQ(p().mci_device_named(u"m"), nullptr);
    EXPECT_EQ(open("sequencer", "m", open_element, "SONG.MID"), 0u);
    EXPECT_EQ(parm(1) & 0xFFFF, 1002u);
}

TEST_F(mci_test, ids_start_again_at_1000_past_65535_passing_over_open_devices)
{
    put_song(smf_writer::single_track({0x00, 0x90, 60, 100}));
    EXPECT_EQ(open("sequencer", "a", open_element, "SONG.MID"), 0u);
    EXPECT_EQ(parm(1) & 0xFFFF, 1000u);
    p().mci_next_id = 65535;
    EXPECT_EQ(open("sequencer", "b", open_element, "SONG.MID"), 0u);
    EXPECT_EQ(parm(1) & 0xFFFF, 65535u);
    EXPECT_EQ(open("sequencer", "c", open_element, "SONG.MID"), 0u);
    EXPECT_EQ(parm(1) & 0xFFFF, 1001u);
    EXPECT_EQ(p().mci_device_named(u"a")->id, 1000u);
    // The element's names are the last open's: closing another leaves them.
    EXPECT_EQ(command(1000, mci_close, 0, {}), 0u);
    EXPECT_EQ(p().mci_device_named(u"SONG.MID"), p().mci_device_named(u"c"));
    EXPECT_EQ(p().mci_device_named(u"sequencer!SONG.MID"), p().mci_device_named(u"c"));
    EXPECT_EQ(p().mci_devices.size(), 2u);
}

TEST_F(mci_test, an_unknown_id_answers_275_before_the_message_is_looked_at)
{
    EXPECT_EQ(command(1234, 0x807, 0, {}), 275u);
    cd_device(disc());
    EXPECT_EQ(fatal_of("mciSendCommandA", {2000, 0x807, 0, at(0x400)}, "winmm.dll"),
              "FATAL ERROR: mciSendCommand: Unsupported command 807h\n");
}

TEST_F(mci_test, cd_status_decodes_the_track_table)
{
    cdda_generator_t& generator = disc();
    mci_cdaudio_t& cd = cd_device(generator);
    EXPECT_EQ(status(2000, 3), 3u);
    // Milliseconds give 0 for every position and length.
    EXPECT_EQ(status(2000, 2, 2), 0u);
    EXPECT_EQ(status(2000, 1), 0u);
    EXPECT_EQ(command(2000, mci_set, 0x400, {0, format_tmsf, 0}), 0u);
    EXPECT_EQ(cd.time_format, format_tmsf);
    const struct {
        uint32_t item, track;
        uint32_t value;
    } cases[] = {
        // Lengths and positions packed as MSF, minutes in the low byte.
        {1, 1, 0x190D00}, // 1000 sectors: 0:13:25
        {1, 3, 0x193500}, // 4000 sectors: 0:53:25
        {1, 0, 0x000002}, // the disc, 9000 sectors: 2:00:00
        {2, 2, 0x190F00}, // entry 1 + 150: 0:15:25
        {2, 4, 0x000202}, // the lead-out + 150: 2:02:00
        {0x4001, 1, 1088},
        {0x4001, 2, 1089},
        {0x4001, 3, 1088},
        {6, 0, format_tmsf},
        {5, 0, 1},
        {7, 0, 1},
        {4, 0, 525},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.item << "/" << row.track);
        EXPECT_EQ(status(2000, row.item, row.track), row.value);
    }
    uint32_t error = 0;
    status(2000, 1, 4, 0, &error);
    EXPECT_EQ(error, 282u);
    status(2000, 0x4001, 0, 0, &error);
    EXPECT_EQ(error, 274u);
    EXPECT_EQ(parm(1), 0u);
    // The position inside track 2, 3 seconds in, as TMSF and as MSF.
    cd.time_format = format_tmsf;
    generator.queue_event(cdda_backend_t::play_word(1000 + 225, 9000));
    EXPECT_EQ(status(2000, 2), 0x00030002u);
    EXPECT_EQ(status(2000, 8), 2u);
    EXPECT_EQ(status(2000, 4), 526u);
    cd.time_format = format_msf;
    EXPECT_EQ(status(2000, 2), 0x191200u); // 1375 sectors: 0:18:25
}

TEST_F(mci_test, an_empty_track_table_has_no_tracks_and_plays_nothing)
{
    cdda_generator_t& generator = disc({});
    cd_device(generator).time_format = format_tmsf;
    EXPECT_EQ(status(2000, 3), 0u);
    uint32_t error = 0;
    for (uint32_t track : {1u, 255u}) {
        status(2000, 1, track, 0, &error);
        EXPECT_EQ(error, 282u);
        status(2000, 2, track, 0, &error);
        EXPECT_EQ(error, 282u);
    }
    EXPECT_EQ(status(2000, 1), 0u);
    EXPECT_EQ(status(2000, 2), 0u);
    EXPECT_EQ(command(2000, mci_play, 0, {0, 0, 0}), 0u);
    EXPECT_TRUE(take(generator).empty());
}

TEST_F(mci_test, cd_play_queues_the_range_then_the_levels)
{
    cdda_generator_t& generator = disc();
    cd_device(generator).time_format = format_tmsf;
    // Track 2 to track 3, from their starts.
    EXPECT_EQ(command(2000, mci_play, mci_from | mci_to, {0, 2, 3}), 0u);
    EXPECT_EQ(take(generator), (std::vector<uint64_t>{cdda_backend_t::play_word(1000, 5000),
                                                      cdda_backend_t::volume_word(256, 256)}));
    // Muting the right channel applies at once and to every later play.
    EXPECT_EQ(command(2000, mci_set, 0x800 | 0x4000, {0, 0, 2}), 0u);
    p().cd_volume_left = 128;
    // Without a start the play goes on from the sector being heard.
    generator.backend->position = 1000;
    EXPECT_EQ(command(2000, mci_play, 0, {0, 0, 0}), 0u);
    EXPECT_EQ(take(generator), (std::vector<uint64_t>{cdda_backend_t::volume_word(256, 0),
                                                      cdda_backend_t::play_word(1000, 9000),
                                                      cdda_backend_t::volume_word(128, 0)}));
    EXPECT_EQ(generator.right_volume, 0u);
    // Closing while the disc plays leaves the device open.
    generator.backend->playing = true;
    EXPECT_EQ(command(2000, mci_close, 0, {}), 0u);
    EXPECT_EQ(p().mci_devices.count(2000), 1u);
    EXPECT_EQ(command(2000, mci_stop, 0, {}), 0u);
    EXPECT_EQ(take(generator), (std::vector<uint64_t>{cdda_backend_t::ev_stop}));
    generator.backend->playing = false;
    EXPECT_EQ(command(2000, mci_close, 0, {}), 0u);
    EXPECT_EQ(p().mci_devices.count(2000), 0u);
}

TEST_F(mci_test, a_sequencer_plays_from_the_timer_thread_and_stops_with_notes_off)
{
    put_song(smf_writer::single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}));
    EXPECT_EQ(string("open SONG.MID alias song"), 0u);
    auto& song = static_cast<mci_sequencer_file_t&>(*p().mci_device_named(u"SONG"));
    EXPECT_TRUE(song.name == u"sequencer!song.mid");
    EXPECT_EQ(string("play song"), 0u);
    ASSERT_NE(song.playback, nullptr);
    EXPECT_TRUE(p().timer_thread);
    uint64_t wake = UINT64_MAX;
    p().mci_sequencer_tick(song.play_start, machine_test::fake_host_t::tps, wake);
    EXPECT_EQ(take(machine->midi->generator), (std::vector<uint64_t>{0x643C90}));
    EXPECT_EQ(wake, song.play_start + machine_test::fake_host_t::tps);
    // Playing again starts over and leaves the sounding note on.
    EXPECT_EQ(string("play song"), 0u);
    EXPECT_TRUE(take(machine->midi->generator).empty());
    EXPECT_EQ(string("stop song"), 0u);
    EXPECT_EQ(song.playback, nullptr);
    // All Notes Off and All Sound Off on every channel.
    EXPECT_EQ(take(machine->midi->generator).size(), 32u);
    EXPECT_EQ(string("close song"), 0u);
    EXPECT_TRUE(p().mci_devices.empty());
    EXPECT_TRUE(p().mci_names.empty());
}

TEST_F(mci_test, command_strings_answer_their_errors)
{
    cd_device(disc()).time_format = format_tmsf;
    p().mci_names[u"cd"] = 2000;
    const struct {
        const char* command;
        uint32_t result;
    } cases[] = {
        {"", 267},
        {"play", 263},
        {"status cd mode", 261},
        {"seek cd to 1", 261},
        {"play nothere", 275},
        {"open \"c:\\a b.mid alias x", 263},
        {"open c:\\music\\title alias m type sequencer", 304},
        {"open c:\\a.mid", 299},
        {"open waveaudio!c:\\a.wav alias w", 263},
    };
    for (const auto& row : cases)
        EXPECT_EQ(string(row.command), row.result) << row.command;
    EXPECT_EQ(fatal_of("mciSendStringA", {put(at(0x200), std::string("open cdaudio alias cd2 shareable")), 0, 0, 0},
                       "winmm.dll"),
              "FATAL ERROR: Unrecognized token in mciSendString(open) = shareable\n");
    EXPECT_EQ(fatal_of("mciSendStringA", {put(at(0x200), std::string("play cd from")), 0, 0, 0}, "winmm.dll"),
              "FATAL ERROR: Unrecognized token in mciSendString(play) = from\n");
}

TEST_F(mci_test, play_string_numbers_take_bases_and_signs)
{
    cdda_generator_t& generator = disc();
    cd_device(generator).time_format = format_tmsf;
    p().mci_names[u"cd"] = 2000;
    // From 0x10 (track 16, clamped to the lead-out) to -1, which is none.
    EXPECT_EQ(string("play cd from 0x10 to -1"), 0u);
    EXPECT_EQ(take(generator).front(), cdda_backend_t::play_word(9000, 9000));
    EXPECT_EQ(string("play cd from +2 to 3z"), 0u);
    EXPECT_EQ(take(generator).front(), cdda_backend_t::play_word(1000, 5000));
}

} // namespace
} // namespace windows_test
