// The CD-audio container built from a CUE/BIN image's audio tracks, read
// back the way an installed game's CD drive reads it.

#include <gtest/gtest.h>

#include "audio/cdda_sou_backend.h"
#include "tests/install/copier_test_support.h"
#include "tests/install/scan_fixtures.h"

namespace install_test {
namespace {

using strings_t = std::vector<std::string>;

// Reads a little-endian number from its top byte down: the hex bytes 20 03 00 00 give 0x320, which
// is 800. The cast keeps a byte of 0x80 or more from being sign-extended over the bits above it.
uint32_t u32_at(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// make_disc() mounts the image and sets fsid; build() then copies CDDA.SOU from that file system
// and returns the copier's messages, so fsid has to be set before it.
class container_test_t : public testing::Test {
protected:
    // Disc.cue: a data track and three tones, mounted with its audio.
    bool make_disc()
    {
        // Different lengths and pitches (440, 660 and 220 Hz) keep the tracks apart, so a swapped
        // one shows.
        for (int seconds : {2, 3, 1}) {
            tones.push_back(sox_tone(env.folder / ".", seconds, 220 * seconds));
            if (tones.back().empty())
                return false;
        }
        write_cue_bin(env.folder / ".", "DISC", {{.name = "GAME.EXE", .data = "game"}}, tones);
        fsid = source.mount_with_cdda("Z:\\", env.folder / "DISC.CUE", "", filesystem_collection_t::MOUNT_READ_ONLY,
                                      true);
        return fsid >= 0 && source.find_cd_audio(uint16_t(fsid));
    }
    strings_t build(const stdfs::path& to)
    {
        result.source = &source;
        result.copies = {{dospath_t(uint32_t(fsid), "CDDA.SOU"), "CDDA.SOU"}};
        copier.begin_copy(to, result);
        return messages_of(copier);
    }

    environment_t env;
    extended_fscollection_t source{env.host};
    filesystem_scanner_t::possibility_t result;
    filesystem_copier_t copier{env.host, env.folders, env.log};
    std::vector<std::string> tones;
    int32_t fsid = -1;
    stdfs::path out = env.folder / "out";
};

TEST_F(container_test_t, holds_every_sector_after_the_data_track_and_plays_back)
{
    REQUIRE_TOOL("sox");
    copier.launcher = inline_launcher();
    ASSERT_TRUE(make_disc());
    ASSERT_EQ(build(out), strings_t{});
    const std::string sou = fs_test::read_host_file(out / "CDDA.SOU");
    const auto& tracks = source.find_cd_audio(uint16_t(fsid))->backend->tracks;
    // One data track, three tones and a last entry for the end of the disc.
    ASSERT_EQ(tracks.size(), 5u);
    const std::string bin = fs_test::read_host_file(env.folder / "DISC.BIN");
    // The container is an 800-byte header followed by the image's raw sectors of 2352 bytes,
    // without the data track.
    EXPECT_EQ(sou.size(), 800 + bin.size() - tracks[1].start * 2352);
    EXPECT_EQ(sou.substr(800), bin.substr(tracks[1].start * 2352));
    EXPECT_EQ(u32_at(sou, 0), cdda_sou_backend_t::magic);
    EXPECT_EQ(u32_at(sou, 4), 1u);
    // Entry s takes 8 bytes at 8 * s: the byte offset of track s in the container, then its start
    // on the disc plus 150 sectors (two seconds). A track that starts 150 sectors after tracks[1]
    // gets the offset 800 + 150 * 2352 = 353600.
    for (size_t s = 2; s <= 5; ++s) {
        EXPECT_EQ(u32_at(sou, 8 * s), 800 + (tracks[s - 1].start - tracks[1].start) * 2352) << s;
        EXPECT_EQ(u32_at(sou, 8 * s + 4), tracks[s - 1].start + 150) << s;
    }
    EXPECT_EQ(u32_at(sou, 8 * 5), sou.size());
    EXPECT_EQ(sou.substr(8 * 6, 800 - 8 * 6), std::string(800 - 8 * 6, '\0'));
    // The total counts the audio and leaves out the header.
    EXPECT_EQ(copier.bytes_total, sou.size() - 800);

    const std::vector<uint32_t> starts = {tracks[0].start, tracks[1].start, tracks[2].start, tracks[3].start,
                                          tracks[4].start};
    // The disc's reading allows for two-second pregaps that this image lacks.
    EXPECT_TRUE(cdda_signature_t::from_sou_header(zul::safe_buffer_t(sou.data(), 800))
                    .matches(cdda_signature_t::from_toc(starts)));
    const stdfs::path path = out / "CDDA.SOU";
    cdda_sou_backend_t player(
        nullptr, [path] { return std::unique_ptr<zul::file_interface_t>(std::make_unique<zul::input_file_t>(path.string())); },
        path.string());
    EXPECT_EQ(player.frame_bytes, 2352u);
    ASSERT_EQ(player.tracks.size(), 5u);
    uint8_t sector[2352];
    // Sector 10 of the third tone, compared with the same place in the image, shows that the
    // player's offsets lead back to the right audio.
    ASSERT_TRUE(player.read_sector(sector, player.tracks[3], 10));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 2352), bin.substr((tracks[3].start + 10) * 2352, 2352));
}

TEST_F(container_test_t, a_cut_image_gives_silence_and_a_cancel_keeps_whole_sectors)
{
    REQUIRE_TOOL("sox");
    copier.launcher = inline_launcher();
    ASSERT_TRUE(make_disc());
    // Cut the image in the middle of the second tone after the mount.
    const stdfs::path bin = env.folder / "DISC.BIN";
    const auto& tracks = source.find_cd_audio(uint16_t(fsid))->backend->tracks;
    // Twenty whole sectors of the second tone stay, and 100 bytes of the next. The track list
    // dates from the mount, so it still gives the full length.
    const uint64_t cut = (uint64_t(tracks[2].start) + 20) * 2352 + 100;
    stdfs::resize_file(bin, cut);
    ASSERT_EQ(build(out), strings_t{});
    const std::string sou = fs_test::read_host_file(out / "CDDA.SOU");
    EXPECT_EQ(sou.size(), 800 + uint64_t(tracks[4].start - tracks[1].start) * 2352);
    // Silence starts at the sector that was cut short: its 100 bytes are not kept, while the
    // sector before it still sounds.
    const size_t first_silent = 800 + (tracks[2].start + 20 - tracks[1].start) * 2352;
    EXPECT_EQ(sou.substr(first_silent), std::string(sou.size() - first_silent, '\0'));
    EXPECT_NE(sou.substr(first_silent - 2352, 2352), std::string(2352, '\0'));

    copier.launcher = inline_launcher([this] { copier.cancel(); });
    EXPECT_EQ(build(out), strings_t{"Operation cancelled."});
    // The cancelled run leaves the header and one whole sector, 3152 bytes, in place of the
    // container from the first build.
    EXPECT_EQ(stdfs::file_size(out / "CDDA.SOU"), 800u + 2352u);
}

TEST_F(container_test_t, a_real_container_is_copied_as_it_is_and_a_missing_record_is_an_open_error)
{
    copier.launcher = inline_launcher();
    const std::string own = "a game's own CDDA.SOU";
    fs_test::write_host_file(env.folder / "src/CDDA.SOU", own);
    fsid = source.mount("Z:\\", env.folder / "src", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    ASSERT_EQ(build(out), strings_t{});
    EXPECT_EQ(fs_test::read_host_file(out / "CDDA.SOU"), own);

    stdfs::remove(env.folder / "src/CDDA.SOU");
    fs_test::write_host_file(env.folder / "src/OTHER", "x");
    result.source = &source;
    // Set by hand, since build() would put in a record with the mounted fsid instead of this
    // number.
    result.copies = {{"<4242>CDDA.SOU", "CDDA.SOU"}};
    copier.begin_copy(out, result);
    EXPECT_EQ(messages_of(copier), strings_t{"Couldn’t locate file “<4242>CDDA.SOU”"});
}

} // namespace
} // namespace install_test
