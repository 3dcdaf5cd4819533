/*
 * Tests CD audio played from a folder of Ogg Vorbis files. The fixture writes short tones into a
 * RAM disc, and loading the folder turns the files into a track list: numbers come from the file
 * names and lengths from the streams, with warnings on stderr and exceptions for folders that
 * can't be used. Sectors are then read singly or played as a range, and checked by pitch, silence
 * and seek count. The RAM disc counts seeks because the decoder is meant to read on without them
 * while sectors follow each other.
 */
#include "audio/cdda_ogg_vorbis_backend.h"

#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"
#include "lib/exception.h"
#include "tests/audio/cdda_ogg_writer.h"
#include "tests/audio/cdda_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

using cdda_test::frequency;
using cdda_test::play;
using cdda_test::tone_t;
using cdda_test::write_ogg;

constexpr uint32_t frames = cdda_backend_t::sector_frames;

// A RAM disc whose files count every seek asked of them, which is every
// call of vorbisfile's seek callback.
class counting_disc_t : public filesystem_ramfiles_t {
public:
    counting_disc_t() : filesystem_ramfiles_t("disc") {}

    // Wraps the file that the RAM disc opens, and passes a null on so that a missing file still
    // fails to open.
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override
    {
        auto file = filesystem_ramfiles_t::open(path, mode);
        return file ? std::make_unique<counted_file_t>(*this, std::move(file)) : nullptr;
    }

    // Atomic because sectors may be read on the source's worker thread while a test looks at the
    // count.
    std::atomic<int> seeks{0};

private:
    // Passes each call on to the file it owns and counts only the seeks. It keeps a reference to
    // the disc, so an open file must not outlive it.
    class counted_file_t : public zul::file_interface_t {
    public:
        counted_file_t(counting_disc_t& disc, std::unique_ptr<zul::file_interface_t> inner)
            : disc(disc), inner(std::move(inner))
        {
        }
        uint64_t size() override { return inner->size(); }
        uint32_t read(uint8_t* buffer, uint32_t count) override { return inner->read(buffer, count); }
        uint32_t write(const uint8_t* buffer, uint32_t count) override { return inner->write(buffer, count); }
        uint64_t seek(uint64_t position) override
        {
            ++disc.seeks;
            return inner->seek(position);
        }
        uint64_t tell() override { return inner->tell(); }

    private:
        counting_disc_t& disc;
        std::unique_ptr<zul::file_interface_t> inner;
    };
};

struct cdda_ogg_fixture : ::testing::Test {
    cdda_ogg_fixture()
    {
        auto tree = std::make_unique<counting_disc_t>();
        // The pointer is taken before ownership moves to the drives, and stays valid as long as
        // they keep the mount.
        disc = tree.get();
        // The folder gets an entry of its own, since adding it marks it as a directory before
        // files go into it.
        disc->add_file("~OGGMUSIC", filesystem_base_t::ATTRIB_DIRECTORY, 0, {});
        drives.add_mount("D:\\", std::move(tree), 0, true);
    }

    void add(const char* name, std::vector<uint8_t> bytes)
    {
        dospath_t path("~OGGMUSIC");
        path.append(name);
        disc->add_file(path, filesystem_base_t::ATTRIB_ARCHIVE, 0, std::move(bytes));
    }

    std::unique_ptr<cdda_ogg_vorbis_backend_t> load()
    {
        // The source is given the fixture's drives, so a test has to let go of it before the
        // fixture ends, as a local variable does.
        return std::make_unique<cdda_ogg_vorbis_backend_t>(nullptr, drives, "D:\\~OGGMUSIC");
    }

    // TRACK02: 2 s of 441 Hz left and 882 Hz right; TRACK03: 0.5 s, 2,205 Hz left.
    void add_two_tracks()
    {
        add("TRACK02.OGG", write_ogg({.seconds = 2.0}));
        add("TRACK03.OGG", write_ogg({.seconds = 0.5, .left_hz = 2205.0}));
    }

    std::vector<uint32_t> starts(const cdda_backend_t& source)
    {
        std::vector<uint32_t> values;
        for (const cdda_backend_t::track_t& entry : source.tracks)
            values.push_back(entry.start);
        return values;
    }

    filesystem_collection_t drives;
    counting_disc_t* disc = nullptr;
};

// 16-bit samples of one channel of a decoded sector.
std::vector<int16_t> channel(const uint8_t* sector, int which, uint32_t count = frames)
{
    std::vector<int16_t> values;
    // Puts the low byte first; the cast to 16 bits brings back the sign.
    for (uint32_t f = 0; f < count; ++f)
        values.push_back(static_cast<int16_t>(sector[4 * f + 2 * which] | sector[4 * f + 2 * which + 1] << 8));
    return values;
}

TEST_F(cdda_ogg_fixture, tracks_start_at_22500_with_two_second_gaps)
{
    // Track 2 covers 22,500 to 22,649 and the gap runs to 22,799, so track 3 starts at 22,800. No
    // gap follows the last track: the lead-out comes right after its 38 sectors.
    add_two_tracks();
    ::testing::internal::CaptureStderr();
    auto source = load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // 2 s is 150 sectors; 0.5 s is 37.5, rounded up.
    EXPECT_EQ(starts(*source), (std::vector<uint32_t>{0, 22500, 22800, 22838}));
    // Track 1 has a place in the list but no file, and neither has the lead-out.
    EXPECT_TRUE(source->tracks[0].path.empty());
    // The folder was given with a backslash; the listed paths use forward slashes.
    EXPECT_EQ(source->tracks[1].path, "D:/~OGGMUSIC/TRACK02.OGG");
    EXPECT_EQ(source->tracks[2].path, "D:/~OGGMUSIC/TRACK03.OGG");
    EXPECT_TRUE(source->tracks[3].path.empty());
    for (const cdda_backend_t::track_t& entry : source->tracks)
        EXPECT_EQ(entry.sector_bytes, 2352u);
}

TEST_F(cdda_ogg_fixture, decodes_the_tones_and_silences_the_end_of_the_stream)
{
    add_two_tracks();
    auto source = load();
    std::vector<int16_t> left, right;
    uint8_t sector[2352];
    // 75 sectors are one second, which holds enough periods for a tolerance of 3 Hz.
    for (uint32_t k = 0; k < 75; ++k) {
        ASSERT_TRUE(source->read_sector(sector, source->tracks[1], k));
        const auto l = channel(sector, 0), r = channel(sector, 1);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    EXPECT_NEAR(frequency(left), 441.0, 3.0);
    EXPECT_NEAR(frequency(right), 882.0, 3.0);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 12000);

    // Track 3's sector 37 holds its last 294 frames, then silence.
    ASSERT_TRUE(source->read_sector(sector, source->tracks[2], 37));
    const auto last = channel(sector, 0);
    // 0.5 s are 22,050 frames, and 37 whole sectors take 21,756 of them, which leaves 294 for this
    // one.
    EXPECT_TRUE(std::any_of(last.begin(), last.begin() + 294, [](int16_t v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(last.begin() + 294, last.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(cdda_ogg_fixture, contiguous_sectors_seek_once)
{
    add_two_tracks();
    auto source = load();
    uint8_t sector[2352];
    ASSERT_TRUE(source->read_sector(sector, source->tracks[1], 40));
    // Opening the file and the first jump to sector 40 may seek any number of times, so the count
    // starts here.
    const int after_first = disc->seeks;
    // Ends at sector 119, well inside the 150 of this track, so the end of the stream plays no
    // part.
    for (uint32_t k = 41; k < 120; ++k)
        ASSERT_TRUE(source->read_sector(sector, source->tracks[1], k));
    EXPECT_EQ(disc->seeks, after_first);
    // A jump seeks again, then follows on without seeking.
    ASSERT_TRUE(source->read_sector(sector, source->tracks[1], 10));
    const int after_jump = disc->seeks;
    EXPECT_GT(after_jump, after_first);
    ASSERT_TRUE(source->read_sector(sector, source->tracks[1], 11));
    EXPECT_EQ(disc->seeks, after_jump);
}

TEST_F(cdda_ogg_fixture, a_play_crosses_the_gap_into_the_next_file)
{
    add_two_tracks();
    auto source = load();
    // The last 10 sectors of track 2, the 150-sector gap, 10 sectors of track 3.
    const std::vector<float> out = play(*source, 22640, 22810);
    EXPECT_FALSE(source->playing);
    // The end is exclusive, so the position rests on the last sector played.
    EXPECT_EQ(source->position, 22809u);
    const auto left = [&](uint32_t first, uint32_t count) { return cdda_test::channel_of(out, 0, first, count); };
    // Ten sectors are only 0.13 s, so the tolerances are wider here than for a full second.
    EXPECT_NEAR(frequency(left(0, 10)), 441.0, 10.0);
    const auto gap = left(10, 150);
    EXPECT_TRUE(std::all_of(gap.begin(), gap.end(), [](float v) { return v == 0.0f; }));
    // 160 is the 10 sectors of track 2 plus the 150 of the gap.
    EXPECT_NEAR(frequency(left(160, 10)), 2205.0, 20.0);
}

TEST_F(cdda_ogg_fixture, track_numbers_from_the_names)
{
    struct file_t {
        const char* name;
        tone_t tone;
    };
    struct case_t {
        std::vector<file_t> files;
        std::vector<uint32_t> starts;
        std::vector<const char*> paths;  // of the audio tracks
        const char* warnings;
    };
    const tone_t half{.seconds = 0.5};  // 38 sectors
    // A file numbered 1 is refused, a lone file without a number becomes track 2, and of two files
    // with one number the later name is kept. In the third case each start is 38 + 150 = 188 after
    // the one before. The mono file still takes 38 sectors, as its length comes from its playing
    // time and not from its decoded bytes.
    const case_t cases[] = {
        {{{"01 Intro.ogg", half}, {"02 Theme.ogg", half}},
         {0, 22500, 22538},
         {"D:/~OGGMUSIC/02 Theme.ogg"},
         "Warning: ignoring invalid track number 1 for file 01 Intro.ogg\n"},
        {{{"music.ogg", half}}, {0, 22500, 22538}, {"D:/~OGGMUSIC/music.ogg"}, ""},
        // A missing number leaves no hole: track 5 is the fourth entry.
        {{{"T05.ogg", half}, {"T02.ogg", half}, {"T03.ogg", half}},
         {0, 22500, 22688, 22876, 22914},
         {"D:/~OGGMUSIC/T02.ogg", "D:/~OGGMUSIC/T03.ogg", "D:/~OGGMUSIC/T05.ogg"},
         ""},
        {{{"T02.ogg", half}, {"T04.ogg", half}, {"T04b.ogg", half}},
         {0, 22500, 22688, 22726},
         {"D:/~OGGMUSIC/T02.ogg", "D:/~OGGMUSIC/T04b.ogg"},
         "Warning: multiple files for track 4: D:\\~OGGMUSIC\\T04.ogg and D:\\~OGGMUSIC\\T04b.ogg\n"},
        // Used all the same, its bytes taken as 44,100 Hz stereo.
        {{{"T02.ogg", {.seconds = 0.5, .channels = 1, .rate = 22050}}},
         {0, 22500, 22538},
         {"D:/~OGGMUSIC/T02.ogg"},
         "Warning: file D:\\~OGGMUSIC\\T02.ogg is encoded with 1 channels\n"
         "Warning: file D:\\~OGGMUSIC\\T02.ogg is encoded at 22050Hz\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.files[0].name);
        counting_disc_t* tree = new counting_disc_t;
        filesystem_collection_t local;
        // The drives own the tree from here on; the raw pointer stays usable for adding files
        // because `local` lives to the end of the round.
        local.add_mount("D:\\", std::unique_ptr<filesystem_base_t>(tree), 0, true);
        tree->add_file("~OGGMUSIC", filesystem_base_t::ATTRIB_DIRECTORY, 0, {});
        for (const file_t& file : c.files)
            tree->add_file(dospath_t("~OGGMUSIC").append(file.name), 0, 0, write_ogg(file.tone));
        ::testing::internal::CaptureStderr();
        cdda_ogg_vorbis_backend_t source(nullptr, local, "D:\\~OGGMUSIC");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warnings);
        EXPECT_EQ(starts(source), c.starts);
        // Two entries have no file, track 1 and the lead-out. The loop below indexes by this size,
        // so a mismatch has to stop the test.
        ASSERT_EQ(source.tracks.size(), c.paths.size() + 2);
        for (size_t k = 0; k < c.paths.size(); ++k)
            EXPECT_EQ(source.tracks[k + 1].path, c.paths[k]);
    }
}

TEST_F(cdda_ogg_fixture, failures_are_string_exceptions)
{
    struct case_t {
        std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
        const char* message;
    };
    const std::vector<uint8_t> tone = write_ogg({.seconds = 0.5});
    // No Ogg file at all, several files without a number, and a file that is no Ogg stream. In the
    // last case the good track 2 does not save the load.
    const case_t cases[] = {
        {{{"README.TXT", {'h', 'i'}}}, "Error locating OGG files"},
        {{{"intro.ogg", tone}, {"theme.ogg", tone}}, "Unable to determine track numbers"},
        {{{"T02.ogg", tone}, {"T03.ogg", std::vector<uint8_t>(4000, 0x55)}}, "Error opening the OGG file"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.message);
        counting_disc_t* tree = new counting_disc_t;
        filesystem_collection_t local;
        local.add_mount("D:\\", std::unique_ptr<filesystem_base_t>(tree), 0, true);
        for (const auto& [name, bytes] : c.files)
            tree->add_file(dospath_t("~OGGMUSIC").append(name), 0, 0, bytes);
        try {
            cdda_ogg_vorbis_backend_t source(nullptr, local, "D:\\~OGGMUSIC");
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "loaded";
        } catch (const zul::string_exception_t& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(cdda_ogg_fixture, a_vanished_file_leaves_the_others_playable)
{
    add_two_tracks();
    auto source = load();
    uint8_t sector[2352];
    // Opens track 2 first, so that the failed switch to track 3 happens while a decoder is in use.
    ASSERT_TRUE(source->read_sector(sector, source->tracks[1], 0));
    ASSERT_TRUE(disc->remove("~OGGMUSIC\\TRACK03.OGG"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(source->read_sector(sector, source->tracks[2], 0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: error opening file D:/~OGGMUSIC/TRACK03.OGG\n");
    // Track 2 opens again rather than reading through a released decoder.
    ASSERT_TRUE(source->read_sector(sector, source->tracks[1], 20));
    // One sector holds fewer than six periods of 441 Hz, and one period more or less is 75 Hz,
    // hence the wide tolerance.
    EXPECT_NEAR(frequency(channel(sector, 0)), 441.0, 80.0);
}

TEST_F(cdda_ogg_fixture, a_gap_read_on_its_own_is_silence)
{
    add_two_tracks();
    auto source = load();
    // Sector 200 of track 2 lies past its stream: the seek fails, and the
    // decoder must not play the track's start in its place.
    uint8_t sector[2352];
    const bool sound = source->read_sector(sector, source->tracks[1], 200);
    const auto left = channel(sector, 0);
    // The first read may fail or deliver silence, but the next one must fail.
    EXPECT_TRUE(!sound || std::all_of(left.begin(), left.end(), [](int16_t v) { return v == 0; }));
    EXPECT_FALSE(source->read_sector(sector, source->tracks[1], 201));
}

// Ogg's page checksum: CRC-32, polynomial 04C11DB7h, not reflected.
uint32_t ogg_crc(const uint8_t* data, size_t size)
{
    // Starts from zero and is not inverted at the end, unlike the CRC-32 used by zip files.
    uint32_t crc = 0;
    for (size_t k = 0; k < size; ++k) {
        // Each byte enters at the top, since the highest bit is processed first.
        crc ^= uint32_t{data[k]} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST_F(cdda_ogg_fixture, a_length_past_the_addressable_disc_is_cut)
{
    // An identification header that claims 1 Hz makes 6 s of frames last
    // 264,600 s, past the sectors a play event can name.
    std::vector<uint8_t> bytes = write_ogg({.seconds = 6.0});
    // An Ogg page has 27 fixed bytes, the last of them the number of segments, then one length
    // byte per segment, then the data. The sum of all three is the size that the checksum covers.
    const size_t page_bytes = 27 + bytes[26] + std::accumulate(bytes.begin() + 27, bytes.begin() + 27 + bytes[26], 0);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), page_bytes);
    const size_t header = text.find("\x01vorbis");
    ASSERT_NE(header, std::string_view::npos);
    const uint8_t one_hertz[] = {1, 0, 0, 0};
    // The rate follows 7 bytes of packet type and name, 4 of version and 1 of channels, so it sits
    // 12 bytes in, low byte first.
    std::copy(std::begin(one_hertz), std::end(one_hertz), bytes.begin() + header + 12);
    // The checksum is computed with its own four bytes, 22 to 25, set to zero, and then stored
    // there low byte first. Without a matching value the decoder would drop the changed page.
    std::fill(bytes.begin() + 22, bytes.begin() + 26, 0);
    const uint32_t crc = ogg_crc(bytes.data(), page_bytes);
    for (int k = 0; k < 4; ++k)
        bytes[22 + k] = static_cast<uint8_t>(crc >> (8 * k));
    add("T02.OGG", std::move(bytes));
    add("T03.OGG", write_ogg({.seconds = 0.5}));
    ::testing::internal::CaptureStderr();
    auto source = load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: file D:\\~OGGMUSIC\\T02.OGG is encoded at 1Hz\n");
    // 264,600 s would be 19,845,000 sectors, above the limit of 0xFFFFFF, or 16,777,215. Track 3
    // and the lead-out both end up at the limit, which leaves track 3 with no length.
    EXPECT_EQ(starts(*source), (std::vector<uint32_t>{0, 22500, 0xFFFFFF, 0xFFFFFF}));
}

} // namespace
