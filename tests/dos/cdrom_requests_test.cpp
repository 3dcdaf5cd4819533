/*
 * Sends CD-ROM driver requests through INT 2Fh, AX=1510h, and checks the status word, the returned
 * control block and the events queued for playback. A test fills a request with send, and ioctl
 * and play_red_book build on it; the reply is then read back from guest memory. Playback state
 * carries over from one request to the next within a test, so the order of the calls matters. The
 * generator is created on demand, and several checks pin down which requests leave it uncreated.
 */
#include "tests/dos/cdrom_fixture.h"

#include "lib/exception.h"

namespace dos_test {
namespace {

// Requests at 2000:0000, control blocks at 2000:0100.
class cdrom_requests_test : public cdrom_fixture_t {
protected:
    // Linear forms of 2000:0000 and 2000:0100. The pointer that ioctl puts in its request must
    // name the same block address.
    static constexpr uint32_t request = 0x20000, block = 0x20100;

    // AX=1510h on a request of `length` bytes with `command`; its status.
    uint16_t send(uint8_t command, std::initializer_list<uint8_t> fields = {}, uint8_t length = 0x1A)
    {
        // The request is 1Ah zero bytes: the length at 0, the command at 2 and the command's own
        // fields from 0Dh, which leaves room for 13 of them. The status word at 3 starts at zero,
        // so a call that writes none returns 0.
        std::string bytes(0x1A, '\0');
        bytes[0] = char(length);
        bytes[2] = char(command);
        size_t at = 0x0D;
        for (uint8_t b : fields)
            bytes[at++] = char(b);
        put_bytes(request, bytes);
        seg(i386::ES, 0x2000);
        reg(EBX) = 0;
        // Drives count from 0 for A:, so 3 is D:.
        reg(ECX) = 3;
        // Carry stays clear even when the device reports an error; failure shows only in the
        // status word.
        EXPECT_FALSE(call2f(0x1510));
        return word(request + 3);
    }
    // IOCTL input of `control` bytes (code first) with transfer `count`.
    uint16_t ioctl(std::initializer_list<uint8_t> control, uint16_t count)
    {
        // The EEh filling tells bytes the driver wrote from bytes it left alone. The control bytes
        // must fit in 16.
        std::string bytes(16, '\xEE');
        std::copy(control.begin(), control.end(), bytes.begin());
        put_bytes(block, bytes);
        // After one zero byte come the block's far pointer, offset 0100h then segment 2000h, and
        // the transfer count at 12h, low byte first.
        return send(0x03, {0, 0x00, 0x01, 0x00, 0x20, uint8_t(count), uint8_t(count >> 8)});
    }
    uint32_t dword(uint32_t linear) { return cpu().memory_read<0, 32>(linear); }
    uint16_t play_red_book(uint8_t minute, uint8_t second, uint8_t frame, uint32_t count)
    {
        // Addressing mode 1 is Red Book: the start is stored as frame, second, minute, 0. Only the
        // low 24 bits of the count are sent.
        return send(0x84, {1, frame, second, minute, 0, uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), 0});
    }
};

TEST_F(cdrom_requests_test, unknown_commands_end_the_run_with_the_request)
{
    const struct {
        uint8_t command, length;
        const char* dump;
    } rows[] = {
        {0x84, 0, "00 00 00"},  // nothing copied: command 00h
        {0x00, 0x1A, "1A 00 00"},
        {0x80, 0x1A, "1A 00 80"},
        {0x83, 0x1A, "1A 00 83"},
    };
    for (const auto& row : rows) {
        boot_cdrom();
        EXPECT_THROW(send(row.command, {}, row.length), zul::string_exception_t);
        const std::string message = fatal_message();
        EXPECT_EQ(message.rfind(std::string("Unimplemented CD-ROM command: ") + row.dump + " 00", 0), 0u) << message;
        EXPECT_NE(message.find(" 00. Please note that games relying on CD-ROM audio are not yet supported."),
                  std::string::npos);
        // 30 characters of prefix, 256 hex bytes of two digits with 255 blanks between them (767),
        // and 71 characters of closing text.
        EXPECT_EQ(message.size(), 30 + 256 * 3 - 1 + 71u);
        EXPECT_EQ(word(request + 3), 0);  // no status written
    }
}

TEST_F(cdrom_requests_test, play_stop_and_resume)
{
    cdrom_t& cdrom = boot_cdrom();
    // In the status word 0100h means done and 0200h busy; 0300h is a request that completed while
    // audio plays.
    EXPECT_EQ(send(0x0D), 0x0100);
    EXPECT_EQ(send(0x85), 0x0100);  // nothing to stop
    EXPECT_EQ(send(0x86), 0x0200);
    EXPECT_EQ(cdrom.get_cdda_generator(false), nullptr);

    // 00:02:00 is 2 * 75 - 150 = sector 0, so this plays sectors 0 to 750.
    EXPECT_EQ(play_red_book(0, 2, 0, 750), 0x0200);
    EXPECT_EQ(last_event(), cdda_backend_t::play_word(0, 750));
    EXPECT_EQ(send(0x0D), 0x0300);
    EXPECT_EQ(send(0x0E), 0x0300);

    // Mode 0 takes a sector number. The start dword is 01000010h, and its top byte is dropped:
    // play runs from 10h to 10h + 20h = 30h.
    EXPECT_EQ(send(0x84, {0, 0x10, 0x00, 0x00, 0x01, 0x20, 0, 0, 0}), 0x0200);
    EXPECT_EQ(cdrom.play_start, 0x10u);
    EXPECT_EQ(cdrom.play_end, 0x30u);
    EXPECT_EQ(last_event(), cdda_backend_t::play_word(0x10, 0x30));

    EXPECT_EQ(send(0x85), 0x0100);
    EXPECT_EQ(last_event(), cdda_backend_t::ev_stop);
    EXPECT_EQ(cdrom.play_start, 0x10u);  // the queued play is the position
    EXPECT_EQ(ioctl({15}, 11), 0x0100);
    EXPECT_EQ(word(block + 1), 1);  // paused
    EXPECT_EQ(dword(block + 3), cdrom_t::red_book(0x10));
    EXPECT_EQ(dword(block + 7), cdrom_t::red_book(0x30));
    EXPECT_EQ(send(0x86), 0x0200);
    EXPECT_EQ(last_event(), cdda_backend_t::ev_resume);

    // 00:00:00 is not checked: it plays from -150.
    play_red_book(0, 0, 0, 10);
    EXPECT_EQ(cdrom.play_start, uint32_t(-150));
}

TEST_F(cdrom_requests_test, ioctl_control_blocks)
{
    boot_cdrom();
    // Location of head without a generator, in HSG and in Red Book.
    EXPECT_EQ(ioctl({1, 0}, 6), 0x0100);
    EXPECT_EQ(dword(block + 2), 0u);
    EXPECT_EQ(ioctl({1, 1}, 6), 0x0100);
    EXPECT_EQ(dword(block + 2), 0x00000200u);
    EXPECT_EQ(machine->cdrom->get_cdda_generator(false), nullptr);
    EXPECT_EQ(ioctl({15}, 11), 0x0100);
    EXPECT_EQ(word(block + 1), 0);  // no generator: not paused

    // Function 9 needs two bytes. A shorter count gives the error bit with code 5, bad request
    // length, and leaves the block untouched.
    EXPECT_EQ(ioctl({9}, 1), 0x8005);
    EXPECT_EQ(byte(block + 1), 0xEE);
    EXPECT_EQ(ioctl({9}, 2), 0x0100);
    EXPECT_EQ(byte(block + 1), 0x01);

    EXPECT_EQ(ioctl({8}, 5), 0x0100);
    EXPECT_EQ(dword(block + 1), lead_out + 150);
    EXPECT_EQ(ioctl({10}, 7), 0x0100);
    EXPECT_EQ(byte(block + 1), 1);
    // The list has eleven entries, but the final one is the lead-out, so the highest track is 10.
    EXPECT_EQ(byte(block + 2), 10);
    // 45,000 + 150 frames at 75 a second are 602 seconds.
    EXPECT_EQ(dword(block + 3), 0x000A0200u);  // 10:02:00

    // Track 0 answers like track 1, and a number past the list gives the lead-out. Track 2 starts
    // at 4,500: 4,650 frames with the offset, or 01:02:00, stored with the frame in the low byte.
    const struct {
        uint8_t track;
        uint32_t msf;
        uint8_t control;
    } tracks[] = {
        {0, 0x00000200, 0x00}, {1, 0x00000200, 0x00}, {2, 0x00010200, 0x40},
        {3, 0x00020200, 0x00}, {50, 0x000A0200, 0x00},
    };
    for (const auto& row : tracks) {
        EXPECT_EQ(ioctl({11, row.track}, 7), 0x0100);
        EXPECT_EQ(dword(block + 2), row.msf) << int(row.track);
        EXPECT_EQ(byte(block + 6), row.control) << int(row.track);
    }
    EXPECT_EQ(ioctl({11, 1}, 6), 0x8005);

    // Two seconds and a frame into track 2, while it plays.
    play_red_book(1, 4, 1, 100);
    // 8205h joins the error bit, busy and code 5: a bad length is still refused during play.
    EXPECT_EQ(ioctl({12}, 10), 0x8205);
    EXPECT_EQ(ioctl({12}, 11), 0x0300);
    // Control, track and index, then the time within the track and, after a zero, the time on the
    // disc. 01:04:01 is sector 4,801 - 150 = 4,651, which is 151 past the track's start: 0:02:01.
    const uint8_t q[] = {0x40, 2, 1, 0, 2, 1, 0, 1, 4, 1};
    for (uint32_t k = 0; k < sizeof q; ++k)
        EXPECT_EQ(byte(block + 1 + k), q[k]) << k;
    EXPECT_EQ(ioctl({1, 0}, 6), 0x0300);
    EXPECT_EQ(dword(block + 2), 4651u);

    for (uint8_t code : {0, 6}) {
        EXPECT_THROW(ioctl({code}, 16), zul::string_exception_t);
        EXPECT_EQ(fatal_message(), "Unimplemented CD IOCTL request " + std::to_string(code));
    }
}

TEST_F(cdrom_requests_test, an_empty_track_list_reports_track_one_from_zero)
{
    boot_cdrom();
    {
        cdda_generator_t& cdda = generator();
        // The list is changed under the backend's lock, and the scope releases it before the
        // requests run.
        std::lock_guard guard(cdda.backend->lock);
        cdda.backend->tracks.clear();
    }
    EXPECT_EQ(ioctl({8}, 5), 0x0100);
    EXPECT_EQ(dword(block + 1), 150u);
    EXPECT_EQ(ioctl({10}, 7), 0x0100);
    EXPECT_EQ(byte(block + 2), 0);
    EXPECT_EQ(dword(block + 3), 0x00000200u);
    EXPECT_EQ(ioctl({11, 5}, 7), 0x0100);
    EXPECT_EQ(dword(block + 2), 0x00000200u);
    EXPECT_EQ(byte(block + 6), 0x00);
    send(0x84, {0, 0x2C, 0x01, 0x00, 0x00, 10, 0, 0, 0});  // from 300
    EXPECT_EQ(ioctl({12}, 11), 0x0300);
    // Sector 300 is 4 seconds from zero, and 450 frames with the offset make 6 seconds on the
    // disc.
    const uint8_t q[] = {0x00, 1, 1, 0, 4, 0, 0, 0, 6, 0};
    for (uint32_t k = 0; k < sizeof q; ++k)
        EXPECT_EQ(byte(block + 1 + k), q[k]) << k;
}

} // namespace
} // namespace dos_test
