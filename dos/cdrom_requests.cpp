// Device-driver requests of INT 2Fh AX=1510h: open and close, IOCTL input,
// and CD audio play, stop and resume through the generator.

#include "dos/cdrom.h"

#include "audio/cdda_generator.h"
#include "cpu/i386.h"
#include "dos/dos.h"
#include "board/system.h"

#include <algorithm>

namespace {

// Carries out a guest's CD-ROM driver requests: `device_request` copies the request block,
// dispatches on its command byte and writes the handler's status word back into it. IOCTL answers
// go to a second guest block that the request points to, whose first byte selects the query and
// whose stated size is checked before anything is written. Play, stop and resume only queue events
// for the generator, while `play_start` and `play_end` keep the range that the audio status
// reports.
uint32_t read32(const uint8_t* bytes) { return uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16) | uint32_t(bytes[3]) << 24; }
uint16_t read16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

} // namespace

void cdrom_t::device_request(i386::i386_t& cpu, uint32_t request)
{
    // The command's fields come from a copy, so those beyond the request's
    // own length read as zero.
    uint8_t work[256] = {};
    // The length is a single byte, so the copy cannot run past the 256-byte buffer.
    const uint8_t length = read8(request, 0);
    for (uint16_t k = 0; k < length; ++k)
        work[k] = read8(request, k);

    uint16_t status = status_done;
    switch (work[2]) {
    case 0x03: status = ioctl_input(cpu, work); break;
    case 0x0D:
    case 0x0E: status = device_open_close(); break;
    case 0x84: status = play_audio(work); break;
    case 0x85: status = stop_audio(); break;
    case 0x86: status = resume_audio(); break;
    default: {
        zul::string_t<char> dump;
        for (uint8_t byte : work)
            dump.append_format("%02X ", byte);
        dump.trim(" \r\n\t");
        system.fatal_error("Unimplemented CD-ROM command: %s. Please note that games relying on CD-ROM audio are not "
                           "yet supported.",
                           dump.c_str());
    }
    }
    // Sampled after the command has run, and added to the handler's status: a query answered
    // during playback returns 0x0100 | 0x0200 = 0x0300.
    if (cdda_generator_t* cdda = get_cdda_generator(false); cdda && cdda->is_playing())
        status |= status_busy;
    write16(request, 3, status);
}

uint16_t cdrom_t::device_open_close() { return status_done; }

uint16_t cdrom_t::play_audio(const uint8_t* work)
{
    // Nothing is checked: 00:00:00 in Red Book plays from -150, as the
    // original driver would pass it on.
    const uint32_t start = work[0x0D] ? uint32_t(work[0x0E] + 75 * work[0x0F] + 4500 * work[0x10] - 150)
                                      : read32(work + 0x0E) & 0xFFFFFF;
    play_start = start;
    // The end is the start plus a sector count, modulo 2^32, so a start before block 0 still
    // works: -150 plus 300 sectors ends at 150.
    play_end = start + read32(work + 0x12);
    // In Red Book mode the start undoes `red_book`: 25 frames, 15 seconds and 2 minutes give 25 +
    // 1125 + 9000 - 150 = 10000.
    get_cdda_generator(true)->queue_event(cdda_backend_t::play_word(start, play_end));
    return status_busy;
}

uint16_t cdrom_t::stop_audio()
{
    if (cdda_generator_t* cdda = get_cdda_generator(false)) {
        cdda->queue_event(cdda_backend_t::ev_stop);
        // Where a resume continues, as the audio status reports it.
        play_start = cdda->play_position();
    }
    return status_done;
}

// `play_start` is not passed along; the generator's side has to know where to continue.
uint16_t cdrom_t::resume_audio()
{
    if (cdda_generator_t* cdda = get_cdda_generator(false))
        cdda->queue_event(cdda_backend_t::ev_resume);
    return status_busy;
}

uint16_t cdrom_t::ioctl_input(i386::i386_t& cpu, const uint8_t* work)
{
    // The request stores offset then segment; they are packed offset high, as `read8` and `write8`
    // expect.
    const uint32_t block = uint32_t(read16(work + 0x0E)) << 16 | read16(work + 0x10);
    const uint16_t count = read16(work + 0x12);
    const uint8_t code = read8(block, 0);
    switch (code) {
    case 1: return ioctl_location_of_head(cpu, block, count);
    case 8: return ioctl_volume_size(cpu, block, count);
    case 9: return ioctl_media_changed(cpu, block, count);
    case 10: return ioctl_audio_disk_info(cpu, block, count);
    case 11: return ioctl_audio_track_info(cpu, block, count);
    case 12: return ioctl_audio_q_channel(cpu, block, count);
    case 15: return ioctl_audio_status(cpu, block, count);
    }
    system.fatal_error("Unimplemented CD IOCTL request %d", code);
}

uint16_t cdrom_t::ioctl_location_of_head(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 6)
        return status_bad_length;
    // Asking for the position does not build a generator; without one the head is reported at
    // block 0.
    cdda_generator_t* cdda = get_cdda_generator(false);
    const uint32_t position = cdda ? cdda->play_position() : 0;
    // Byte 1 of the block is the caller's addressing mode, nonzero for Red Book; the answer starts
    // after it, at byte 2.
    write32(block, 2, read8(block, 1) ? red_book(position) : position);
    return status_done;
}

uint16_t cdrom_t::ioctl_volume_size(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 5)
        return status_bad_length;
    cdda_generator_t& cdda = *get_cdda_generator(true);
    // The list's last entry marks the end of the disc, not a track. With an empty list the index
    // wraps to 0xFFFFFFFF, `track_start` gives 0 and the answer is 150.
    write32(block, 1, track_start(cdda, track_count(cdda) - 1) + 150);
    return status_done;
}

uint16_t cdrom_t::ioctl_media_changed(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 2)
        return status_bad_length;
    // 1 means "not changed", and it is given even after `disc_changed` has reloaded the back end.
    write8(block, 1, 0x01);
    return status_done;
}

uint16_t cdrom_t::ioctl_audio_disk_info(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 7)
        return status_bad_length;
    cdda_generator_t& cdda = *get_cdda_generator(true);
    const uint32_t n = track_count(cdda);
    write8(block, 1, 1);
    // The last entry is the lead-out, so four entries mean tracks 1 to 3, and entry 3 supplies the
    // address written next.
    write8(block, 2, uint8_t(n ? n - 1 : 0));
    write32(block, 3, red_book(track_start(cdda, n - 1)));
    return status_done;
}

uint16_t cdrom_t::ioctl_audio_track_info(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 7)
        return status_bad_length;
    cdda_generator_t& cdda = *get_cdda_generator(true);
    const uint8_t track = read8(block, 1);
    // A track number past the list is clamped to its last entry: with four entries, track 9 reads
    // entry 3. Track 0 reads entry 0.
    const uint32_t highest = std::min(uint32_t(track), track_count(cdda));
    write32(block, 2, red_book(track_start(cdda, track ? highest - 1 : 0)));
    // Track 2, not track 1, carries the data-track control bits, as the FM
    // Towns CD BIOS reports them too.
    write8(block, 6, track && highest == 2 ? 0x40 : 0x00);
    return status_done;
}

uint16_t cdrom_t::ioctl_audio_q_channel(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 11)
        return status_bad_length;
    cdda_generator_t& cdda = *get_cdda_generator(true);
    // Read once, so that the track, the time within it and the disc time all describe the same
    // moment.
    const uint32_t position = cdda.play_position();
    const uint8_t track = track_of(cdda, position);
    const int32_t relative = int32_t(position - track_start(cdda, track - 1u));
    const int32_t absolute = int32_t(position + 150);
    // Minutes come first here, the reverse of `red_book`. At block 10000 in a track starting at
    // 5500 the times are 1:00:00 and 2:15:25.
    const uint8_t fields[10] = {
        uint8_t(track == 2 ? 0x40 : 0x00),
        track,
        0x01,
        uint8_t(relative / 4500),
        uint8_t((relative / 75) % 60),
        uint8_t(relative % 75),
        0x00,
        uint8_t(absolute / 4500),
        uint8_t((absolute / 75) % 60),
        uint8_t(absolute % 75),
    };
    for (uint16_t k = 0; k < sizeof fields; ++k)
        write8(block, uint16_t(k + 1), fields[k]);
    return status_done;
}

uint16_t cdrom_t::ioctl_audio_status(i386::i386_t&, uint32_t block, uint16_t count)
{
    if (count < 11)
        return status_bad_length;
    cdda_generator_t* cdda = get_cdda_generator(false);
    // The pause word is 1 whenever a generator exists but is not playing, and 0 before one has
    // been built.
    write16(block, 1, cdda && !cdda->is_playing() ? 1 : 0);
    // After a stop this is the position where playback stopped, since `stop_audio` overwrites
    // `play_start`.
    write32(block, 3, red_book(play_start));
    write32(block, 7, red_book(play_end));
    return status_done;
}
