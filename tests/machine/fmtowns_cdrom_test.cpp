// The FM Towns CD drive: the controller ports and the disk BIOS's reads,
// CD audio control, audio status and table of contents.

#include "tests/machine/machine_fixture.h"

#include "audio/cdda_generator.h"
#include "dos/cdrom.h"
#include "machine/fmtowns.h"

#include <cstring>
#include <numeric>

namespace machine_test {
namespace {

// Exercises the drive by loading guest registers, running the hook 0E93h through custom_op, and
// checking the registers, guest memory and CD audio state it leaves behind. DS:DI starts at
// 2000:0000, so the buffer the tests inspect is linear 20000h. Data reads are served from the list
// in cdrom->files, which data_track fills with a file of counting bytes; audio tests look at the
// last play word queued in the generator. A file or a track list has to be in place before the
// call that uses it. The controller port test bypasses the hook and goes through the CPU's port
// accesses.
class fmtowns_cdrom_test : public machine_fixture_t {
protected:
    fmtowns_cdrom_test()
    {
        start(osenv_t::fmtowns);
        cpu().seg[i386::DS].load_real(0x2000);
        cpu().regs[i386::EDI] = 0;
    }

    i386::i386_t& cpu() { return *machine->cpu; }
    uint8_t* ram() { return machine->cpu->ram; }
    uint16_t reg16(int reg) { return uint16_t(cpu().regs[reg]); }
    uint8_t ah() { return uint8_t(cpu().regs[i386::EAX] >> 8); }
    cdda_generator_t& cdda() { return *machine->cdrom->get_cdda_generator(true); }
    // Tracks 1 and 2 and the lead-out, as the disc's track list.
    void three_records()
    {
        std::lock_guard guard(cdda().backend->lock);
        cdda().backend->tracks.assign(3, {});
        cdda().backend->tracks[1].start = 20000;
        cdda().backend->tracks[2].start = 40000;
    }
    // Walks the queue from its newest entry back and skips control words, so a pause or other
    // control queued after a play does not hide it. Returns 0 when no such word is queued.
    uint64_t last_event()
    {
        std::lock_guard guard(cdda().lock);
        for (auto event = cdda().events.rbegin(); event != cdda().events.rend(); ++event)
            if (!audio_event_t::is_control(event->word))
                return event->word;
        return 0;
    }
    // Yields the newest reported error if the service throws, or an empty string if it returns.
    // Registers other than EAX keep their values, so arguments must be loaded before this and
    // results read after it.
    std::string call(uint32_t eax)
    {
        cpu().regs[i386::EAX] = eax;
        try {
            machine->custom_op(0x0E93);
        } catch (const zul::string_exception_t&) {
            return host.reports.back();
        }
        return "";
    }
    // A data-track file on C: that the CD extension holds from `sector` on.
    void data_track(uint32_t sector, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        // The byte at offset n is n + 1 modulo 256, which lets a test tell from a single byte
        // which file offset was read: offset 800h holds 801h cut to 01h.
        std::iota(bytes.begin(), bytes.end(), uint8_t(1));
        auto file = drives.open("C:\\TRACK.BIN", 2);
        ASSERT_TRUE(file);
        file->write(bytes.data(), size);
        machine->cdrom->files.push_back({dospath_t("C:\\TRACK.BIN"), 0, sector, size});
    }
    void read(uint32_t sector, uint16_t count)
    {
        // The sector number is split: bits 16-23 go in CL and the low word in DX. CH stays zero
        // here, which keeps the destination at DS:DI.
        cpu().regs[i386::ECX] = sector >> 16 & 0xFF;
        cpu().regs[i386::EDX] = sector & 0xFFFF;
        cpu().regs[i386::EBX] = count;
        EXPECT_EQ(call(0x05C0), "");
    }
};

TEST_F(fmtowns_cdrom_test, the_controller_ports_take_commands_and_parameters)
{
    fmtowns_t& towns = *machine->fmtowns;
    for (const auto& [command, status] : {std::pair{0x01u, 0x03u}, {0x22u, 0x13u}, {0x05u, 0x13u}}) {
        // A word write queues its low byte first, so BBAAh arrives as AAh, BBh. The command write
        // that follows must empty the queue, or the next round would find four bytes.
        cpu().port_write<16>(0x04C4, 0xBBAA);
        EXPECT_EQ(towns.cd_parameters, (std::deque<uint8_t>{0xAA, 0xBB}));
        cpu().port_write<8>(0x04C2, command);
        EXPECT_TRUE(towns.cd_parameters.empty());
        EXPECT_EQ(cpu().port_read<8>(0x04C0), status) << command;
    }
    EXPECT_EQ(cpu().port_read<8>(0x04C2), 0xFF);
    // Parameters past a command's eight are dropped until the next command.
    for (uint32_t k = 0; k < 100000; ++k)
        cpu().port_write<8>(0x04C4, uint8_t(k));
    EXPECT_EQ(towns.cd_parameters, (std::deque<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(fmtowns_cdrom_test, sectors_are_read_from_the_data_track)
{
    data_track(16, 5000);
    std::memset(ram() + 0x20000, 0xEE, 8192);
    read(16, 2);
    EXPECT_EQ(ah(), 0x00);
    EXPECT_EQ(reg16(i386::EBX), 0);
    EXPECT_EQ(ram()[0x20000], 1);
    // Two sectors of 2048 bytes fill 1000h bytes, so this is the last one written and the next
    // address must keep its EEh fill.
    EXPECT_EQ(ram()[0x20FFF], uint8_t(0x1000));
    EXPECT_EQ(ram()[0x21000], 0xEE);
    // Past the file's end the sectors read as zeros.
    read(17, 2);
    // Sector 17 lies 2048 bytes into the file. Its last byte, offset 4999, therefore lands at 4999
    // - 2048 = 2951, and zeros follow from 2952 on.
    EXPECT_EQ(ram()[0x20000], uint8_t(0x801));
    EXPECT_EQ(ram()[0x20000 + 5000 - 2049], uint8_t(5000));
    EXPECT_EQ(ram()[0x20000 + 5000 - 2048], 0);
    EXPECT_EQ(ram()[0x20FFF], 0);
    // A linear destination through SI:DI.
    cpu().regs[i386::ESI] = 0x0003;
    cpu().regs[i386::EDI] = 0x0010;
    // CH = 1 selects the linear form: SI:DI = 0003:0010 is then the address 30010h, not an offset
    // in DS.
    cpu().regs[i386::ECX] = 0x0100;
    cpu().regs[i386::EDX] = 16;
    cpu().regs[i386::EBX] = 1;
    EXPECT_EQ(call(0x05C0), "");
    EXPECT_EQ(ram()[0x30010], 1);
}

TEST_F(fmtowns_cdrom_test, a_long_read_runs_chunk_by_chunk)
{
    // 2 MiB in 64 KiB pieces: the file's bytes, then zeros up to the end.
    data_track(16, 5000);
    std::memset(ram() + 0x20000, 0xEE, 0x60000);
    read(16, 0x400);
    EXPECT_EQ(ah(), 0x00);
    EXPECT_EQ(reg16(i386::EBX), 0);
    EXPECT_EQ(ram()[0x20000], 1);
    EXPECT_EQ(ram()[0x20000 + 4999], uint8_t(5000));
    EXPECT_EQ(ram()[0x20000 + 0x10000], 0);
    EXPECT_EQ(ram()[0x7FFFF], 0);
}

TEST_F(fmtowns_cdrom_test, a_sector_no_file_holds_reads_nothing)
{
    std::memset(ram() + 0x20000, 0xEE, 16);
    read(16, 1);
    EXPECT_EQ(ah(), 0x80);
    EXPECT_EQ(ram()[0x20000], 0xEE);
    // The file is gone from the drive: no open, no bytes.
    machine->cdrom->files.push_back({dospath_t("C:\\GONE.BIN"), 0, 16, 4096});
    read(16, 1);
    EXPECT_EQ(ah(), 0x80);
    EXPECT_EQ(ram()[0x20000], 0xEE);
}

TEST_F(fmtowns_cdrom_test, cd_audio_plays_pauses_and_resumes)
{
    const uint8_t times[6] = {0x00, 0x02, 0x00, 0x00, 0x04, 0x00};
    std::memcpy(ram() + 0x20000, times, 6);
    EXPECT_EQ(call(0x50C0), "");
    EXPECT_EQ(ah(), 0x00);
    // The word holds the end frame from bit 32, the start frame from bit 8, and 1 in the low byte.
    // Times count 75 frames a second with a two-second lead-in: 00:02:00 is frame 0 and 00:04:00
    // is 4 * 75 - 150 = 150.
    EXPECT_EQ(last_event(), uint64_t{150} << 32 | 1);
    EXPECT_EQ(call(0x52C0), "");
    const uint32_t reached = cdda().play_position();
    EXPECT_EQ(machine->fmtowns->cdda_start, reached);
    EXPECT_EQ(call(0x56C0), "");
    // Resuming keeps the old end frame but starts from the position saved by the pause.
    EXPECT_EQ(last_event(), uint64_t{150} << 32 | uint64_t{reached} << 8 | 1);
    // Another device is refused.
    EXPECT_EQ(call(0x50C1), "");
    EXPECT_EQ(ah(), 0x02);
}

TEST_F(fmtowns_cdrom_test, status_and_table_of_contents_of_a_two_track_disc)
{
    three_records();
    EXPECT_EQ(call(0x02C0), "");
    EXPECT_EQ(reg16(i386::EAX), 0x0004);
    EXPECT_EQ(reg16(i386::EBX), 0x0000);
    // BX:DX is the lead-out's start, 40000 = 9C40h.
    EXPECT_EQ(reg16(i386::EDX), 0x9C40);

    EXPECT_EQ(call(0x53C0), "");
    const uint8_t at_start[10] = {0x00, 0x01, 0x01, 0, 0, 0, 0, 0x00, 0x02, 0x00};
    EXPECT_EQ(std::memcmp(ram() + 0x20000, at_start, 10), 0);
    EXPECT_EQ(reg16(i386::EAX), 0x0000);
    cdda().queue_event(cdda_backend_t::play_word(30000, 40000));
    EXPECT_EQ(call(0x53C0), "");
    // Times are plain binary, not BCD. Frame 30000 is 10000 frames into track 2, 2:13:25 or 02 0D
    // 19; on the disc it is 30150 with the lead-in, 6:42:00 or 06 2A 00.
    const uint8_t in_track_2[10] = {0x40, 0x02, 0x01, 0x02, 0x0D, 0x19, 0, 0x06, 0x2A, 0x00};
    EXPECT_EQ(std::memcmp(ram() + 0x20000, in_track_2, 10), 0);
    EXPECT_EQ(reg16(i386::EAX), 0x0001);

    EXPECT_EQ(call(0x54C0), "");
    // Starts include the lead-in: the lead-out is 40150 frames, 8:55:25, and track 2 is 20150
    // frames, 4:28:50. Track 1 starts at 00:02:00 with bit 7 set in its minute byte.
    const uint8_t toc[12] = {0x03, 0x01, 0x02, 0x08, 0x37, 0x19, 0x80, 0x02, 0x00, 0x04, 0x1C, 0x32};
    EXPECT_EQ(std::memcmp(ram() + 0x20000, toc, 12), 0);
}

TEST_F(fmtowns_cdrom_test, other_functions_end_the_run)
{
    EXPECT_EQ(call(0x03C0), "");
    EXPECT_EQ(ah(), 0x00);
    EXPECT_EQ(call(0x0100), "Unimplemented INT 93h, AH=1h");
    EXPECT_EQ(call(0x5100), "Unimplemented INT 93h, AH=51h");
}

} // namespace
} // namespace machine_test
