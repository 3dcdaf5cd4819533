/*
 * Exercises the CD-ROM extension of INT 2Fh, the made-up sector numbers behind its directory
 * entries, and the volume and status calls a host uses. Sector numbers are handed out as files are
 * first asked for, so the order of lookups in a test decides the values it expects. The audio
 * tests share one generator, created on first demand; they read its queue and track list under its
 * locks.
 */
#include "tests/dos/cdrom_fixture.h"

#include "lib/exception.h"

#include <thread>

namespace dos_test {
namespace {

using cdrom_test = cdrom_fixture_t;

TEST_F(cdrom_test, drive_queries_and_the_driver_header)
{
    cdrom_t& cdrom = boot_cdrom();
    seg(i386::ES, 0x2000);
    reg(EBX) = 0x0010;
    // Six bytes of fill for a five-byte answer, the unit byte and a far pointer to the header: the
    // sixth must survive.
    put_bytes(0x20010, "\x55\x55\x55\x55\x55\x55");
    EXPECT_FALSE(call2f(0x1501));
    EXPECT_EQ(byte(0x20010), 0x00);
    EXPECT_EQ(word(0x20011), 0x0000);
    EXPECT_EQ(word(0x20013), cdrom.header_segment);
    EXPECT_EQ(byte(0x20015), 0x55);
    const uint32_t header = cdrom.header_segment * 16u;
    EXPECT_NE(header, 0u);
    EXPECT_EQ(word(header + 4), 0xC800);
    EXPECT_EQ(text_at(header + 0x0A).substr(0, 8), "VANTO   ");
    EXPECT_EQ(byte(header + 0x15), 1);

    EXPECT_FALSE(call2f(0x150D));
    EXPECT_EQ(byte(0x20010), 0x03);
    EXPECT_EQ(byte(0x20011), 0x00);
    EXPECT_FALSE(call2f(0x150C));
    // BH is the major and BL the minor version: 2 and 0Ah, 2.10.
    EXPECT_EQ(uint16_t(reg(EBX)), 0x020A);

    // 0103h is accepted as drive 3, so only the low byte of CX selects the drive. The signature in
    // BX comes back even for a drive that is no CD-ROM.
    for (const auto& [cx, ax] : {std::pair{0x0003u, 1u}, {0x0103u, 1u}, {0x0002u, 0u}}) {
        reg(ECX) = cx;
        EXPECT_FALSE(call2f(0x150B));
        EXPECT_EQ(uint16_t(reg(EAX)), ax);
        EXPECT_EQ(uint16_t(reg(EBX)), 0xADAD);
    }
    // C: is not a CD-ROM drive, so a request for it sets carry and leaves AX as it was.
    reg(ECX) = 2;
    EXPECT_TRUE(call2f(0x1510));
    EXPECT_EQ(uint16_t(reg(EAX)), 0x1510);

    EXPECT_THROW(call2f(0x1502), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Unimplemented INT 2Fh, AH=15h, AL=02h");
}

TEST_F(cdrom_test, no_header_without_a_kernel)
{
    boot(osenv_t::win32);
    EXPECT_EQ(machine->cdrom->header_segment, 0u);
    EXPECT_EQ(machine->cdrom->get_cdda_generator(false), nullptr);
}

class directory_entry_test : public cdrom_fixture_t {
protected:
    // AX=150Fh for `path`, the record going to 2000:0100.
    bool entry(const std::string& path, uint8_t drive = 3)
    {
        name(path, EBX);
        seg(i386::ES, 0x2000);
        reg(ECX) = drive;
        reg(ESI) = 0x2000;
        reg(EDI) = 0x0100;
        // Refilled before each lookup, so no byte of an earlier record can pass for part of the
        // new one.
        put_bytes(0x20100, std::string(64, '\xEE'));
        return !call2f(0x150F);
    }
    uint32_t start() { return cpu().memory_read<0, 32>(0x20102); }
    // The first byte of a record is its length, so the copy takes in the padding byte where there
    // is one.
    std::string record() { return std::string(reinterpret_cast<const char*>(cpu().ram + 0x20100), byte(0x20100)); }
};

TEST_F(directory_entry_test, records_and_pseudo_sectors)
{
    cdrom_t& cdrom = boot_cdrom();
    ASSERT_TRUE(entry("\\GAME.DAT"));
    EXPECT_EQ(uint16_t(reg(EAX)), 0);
    const std::string first = record();
    // 33 fixed bytes and 8 for the name make 41; one padding byte brings the record to an even
    // length.
    EXPECT_EQ(byte(0x20100), 33 + 8 + 1);
    // Numbering begins at 100 and moves on by whole 2,048-byte sectors. GAME.DAT's 5,000 bytes
    // take three, so the next new file gets 103; FOUR.DAT's 4,096 take exactly two, so the one
    // after gets 105.
    EXPECT_EQ(start(), 100u);
    EXPECT_EQ((cpu().memory_read<0, 32>(0x2010A)), 5000u);
    EXPECT_EQ(byte(0x20119), 0x00);
    EXPECT_EQ(byte(0x20120), 8);
    EXPECT_EQ(text_at(0x20121).substr(0, 8), "GAME.DAT");
    EXPECT_EQ(byte(0x20129), 0xEE);  // the padding byte is counted, not written
    // Another spelling of a known file finds the existing entry, with the same sector, and adds
    // none.
    ASSERT_TRUE(entry("game.dat"));
    EXPECT_EQ(record(), first);

    ASSERT_TRUE(entry("FOUR.DAT"));
    EXPECT_EQ(start(), 103u);
    ASSERT_TRUE(entry("NEXT.DAT"));
    EXPECT_EQ(start(), 105u);

    // 33 + 3 is already even, 33 + 4 needs the padding byte and 33 + 5 does not, so the last two
    // lengths agree.
    for (const auto& [path, length] : {std::pair{"A.B", 36}, {"AB.C", 38}, {"AB.CD", 38}}) {
        ASSERT_TRUE(entry(path));
        EXPECT_EQ(byte(0x20100), length) << path;
    }
    ASSERT_TRUE(entry("MOVIES"));
    EXPECT_EQ(byte(0x20119), 0x02);
    EXPECT_EQ(cdrom.files.size(), 7u);

    EXPECT_FALSE(entry("MISSING.DAT"));
    EXPECT_EQ(uint16_t(reg(EAX)), 0x0002);
    EXPECT_FALSE(entry("GAME.DAT", 2));
    EXPECT_EQ(uint16_t(reg(EAX)), 0x000F);
    // Neither a missing file (error 2) nor a wrong drive (error 0Fh) uses up an entry.
    EXPECT_EQ(cdrom.files.size(), 7u);
}

TEST_F(directory_entry_test, paths_are_completed_against_the_root)
{
    cdrom_t& cdrom = boot_cdrom();
    // Dots are resolved in the text alone: the disc has no directory X. Going up past the root
    // stays at the root, so all three spellings share one entry.
    ASSERT_TRUE(entry("\\X\\..\\GAME.DAT"));
    ASSERT_TRUE(entry("\\GAME.DAT"));
    ASSERT_TRUE(entry("\\..\\..\\game.dat"));
    ASSERT_EQ(cdrom.files.size(), 1u);
    EXPECT_EQ(cdrom.files[0].path.text(), "D:\\GAME.DAT");

    // A path with no zero byte in the 64 KiB it may span.
    std::memset(cpu().ram + 0x50000, 'A', 0x10000);
    seg(i386::ES, 0x5000);
    reg(EBX) = 0;
    reg(ECX) = 3;
    // The search for the terminator stops at the segment's end, and the call answers like a
    // missing file.
    EXPECT_TRUE(call2f(0x150F));
    EXPECT_EQ(uint16_t(reg(EAX)), 0x0002);
}

TEST_F(directory_entry_test, sectors_locate_the_file_that_holds_them)
{
    cdrom_t& cdrom = boot_cdrom();
    ASSERT_TRUE(entry("FOUR.DAT"));  // 100 and 101
    ASSERT_TRUE(entry("GAME.DAT"));  // 102 to 104
    dospath_t path = "untouched";
    // Both neighbours of the used range 100 to 104 are rejected, and the caller's path is not
    // written on failure.
    EXPECT_EQ(cdrom.locate_sector(99, path), cdrom_t::not_found);
    EXPECT_EQ(cdrom.locate_sector(105, path), cdrom_t::not_found);
    EXPECT_EQ(path.text(), "untouched");
    // The result is a byte offset into the file: sector 101 is one past FOUR.DAT's first, so 1 *
    // 2,048.
    EXPECT_EQ(cdrom.locate_sector(101, path), 2048u);
    EXPECT_EQ(path.text(), "D:\\FOUR.DAT");
    EXPECT_EQ(cdrom.locate_sector(102, path), 0u);
    EXPECT_EQ(path.text(), "D:\\GAME.DAT");
    EXPECT_EQ(cdrom.locate_sector(104, path), 4096u);
    EXPECT_EQ(cdrom.sector_of("D:\\GAME.DAT"), 102u);
    // Zero can stand for an unknown path because real numbers start at 100.
    EXPECT_EQ(cdrom.sector_of("D:\\NONE"), 0u);
}

TEST_F(cdrom_test, a_volume_waits_for_the_generator)
{
    cdrom_t& cdrom = boot_cdrom();
    // With no generator yet the level is only remembered; creating the generator queues it as its
    // first event.
    cdrom.set_cdda_volume(0.5f);
    cdrom.disc_changed();  // nothing to reload
    EXPECT_EQ(cdrom.status_text(), "Stopped");
    EXPECT_EQ(cdrom.get_cdda_generator(false), nullptr);
    cdda_generator_t& cdda = generator();
    EXPECT_EQ(cdrom.get_cdda_generator(false), &cdda);
    EXPECT_EQ(cdda.backend->tracks.size(), 11u);
    {
        std::lock_guard guard(cdda.lock);
        ASSERT_EQ(cdda.events.size(), 1u);
        EXPECT_EQ(cdda.events.back().word, audio_event_t::volume_word(0.5f));
    }
    cdrom.set_cdda_volume(0.25f);
    // Once a generator exists a new level goes straight to its queue, and the remembered one stays
    // as it was.
    EXPECT_EQ(cdrom.volume, 0.5f);
    {
        std::lock_guard guard(cdda.lock);
        EXPECT_EQ(cdda.events.back().word, audio_event_t::volume_word(0.25f));
    }
    EXPECT_EQ(cdrom.status_text(), "Stopped");
    cdda.queue_event(cdda_backend_t::play_word(4650, 9000));
    // Sector 4,650 is 150 frames, 2 seconds, into track 2. The time in brackets is the position on
    // the disc: 4,650 + 150 frames are 64 seconds.
    EXPECT_EQ(cdrom.status_text(), "Playing Track 2, 0:02 (1:04)");
    cdrom.stop_cdda();
    EXPECT_EQ(cdrom.status_text(), "Stopped");
}

TEST_F(cdrom_test, a_volume_set_during_creation_is_never_lost)
{
    // Where the host thread's calls fall relative to creation varies, so the race is run fifty
    // times. The final level rises from 0.01 to 0.50 and never equals the 0.9 sent before it.
    for (int round = 0; round < 50; ++round) {
        cdrom_t& cdrom = boot_cdrom();
        const float last = 0.01f * float(round + 1);
        std::thread host([&] {
            for (int k = 0; k < 20; ++k)
                cdrom.set_cdda_volume(0.9f);
            cdrom.set_cdda_volume(last);
        });
        cdda_generator_t& cdda = generator();
        // Joining first ensures the final level has been sent before the queue is read, and keeps
        // the lambda's references alive while the thread uses them.
        host.join();
        // The fixture's mixer has no audio thread: the queue holds every
        // level in order, unless the gain landed before creation.
        std::lock_guard guard(cdda.lock);
        uint64_t level = 0;
        for (const audio_event_t& event : cdda.events)
            if (audio_event_t::is_control(event.word))
                level = event.word;
        EXPECT_EQ(level, audio_event_t::volume_word(last)) << round;
    }
}

TEST_F(cdrom_test, an_empty_track_list_reads_as_zero)
{
    boot_cdrom();
    cdda_generator_t& cdda = generator();
    {
        std::lock_guard guard(cdda.backend->lock);
        cdda.backend->tracks.clear();
    }
    EXPECT_EQ(cdrom_t::track_count(cdda), 0u);
    EXPECT_EQ(cdrom_t::track_start(cdda, 0), 0u);
    // The largest index checks that nothing is read from the empty list.
    EXPECT_EQ(cdrom_t::track_start(cdda, 0xFFFFFFFF), 0u);
    EXPECT_EQ(cdrom_t::track_of(cdda, 5000), 1);
    cdda.queue_event(cdda_backend_t::play_word(4650, 9000));
    // With no list, track 1 counts from sector 0, so 4,650 frames read as 62 seconds; the disc
    // position is still 1:04.
    EXPECT_EQ(machine->cdrom->status_text(), "Playing Track 1, 1:02 (1:04)");
}

} // namespace
} // namespace dos_test
