#pragma once

#include "audio/audio_generator.h"
#include "lib/dospath.h"
#include "lib/logger.h"
#include "lib/string.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class system_t;
class cdda_generator_t;
namespace i386 {
class i386_t;
}

// Drive D: as a CD-ROM drive, through the version 2.10 interface of INT 2Fh
// AH=15h, with CD audio through one generator. The drive's files are read
// through the ordinary drive collection; this only answers the CD-specific
// queries and gives each file asked about a run of pseudo sectors, so that
// sector-based readers (the FM Towns CD BIOS) can address its contents.
//
// Threads: everything runs on the emulation thread, apart from
// `set_cdda_volume`, `disc_changed` and `get_cdda_generator(false)`, which the
// host's menus call. The generator is created on the emulation thread and
// published through an atomic pointer; its creation and a volume change take
// one lock, so a gain set meanwhile is never lost.
class cdrom_t {
public:
    struct file_entry_t {
        dospath_t path;     // as first looked up
        uint8_t flags = 0;  // ISO 9660 file flags: 02h directory
        uint32_t start = 0;
        uint32_t size = 0;
    };

    static constexpr uint32_t first_pseudo_sector = 100;
    static constexpr uint32_t not_found = 0xFFFFFFFF;
    static constexpr uint16_t status_done = 0x0100, status_busy = 0x0200, status_bad_length = 0x8005;

    explicit cdrom_t(system_t& machine);
    ~cdrom_t();
    cdrom_t(const cdrom_t&) = delete;
    cdrom_t& operator=(const cdrom_t&) = delete;

    // INT 2Fh AH=15h; false makes the caller set carry.
    bool int2f_15(i386::i386_t& cpu);
    // Null without a generator unless `create`, which builds it on the
    // emulation thread.
    cdda_generator_t* get_cdda_generator(bool create);
    void set_cdda_volume(float gain);
    void disc_changed();
    void stop_cdda();
    zul::string_t<char> status_text();

    // The byte offset of `sector` in the looked-up file holding it, whose
    // path goes to `path`; `not_found` (and `path` untouched) otherwise.
    uint32_t locate_sector(uint32_t sector, dospath_t& path) const;
    // Looks the path up once on the drive collection, then from the list.
    const file_entry_t* find_file(const dospath_t& path);
    uint32_t sector_of(const dospath_t& path);

    // The start sector of track-list entry `index`; an entry at or beyond
    // the list's end reads as 0. Takes the back end's lock.
    static uint32_t track_start(cdda_generator_t& generator, uint32_t index);
    static uint32_t track_count(cdda_generator_t& generator);
    // The track holding `position`: the first entry from 1 that starts
    // after it, 1 for a list of fewer than two entries.
    static uint8_t track_of(cdda_generator_t& generator, uint32_t position);
    // Disc time of a block in frame, second, minute bytes (low first).
    static uint32_t red_book(uint32_t block);

    // Device requests (a packed far address: offset high, segment low).
    void device_request(i386::i386_t& cpu, uint32_t request);
    uint16_t ioctl_input(i386::i386_t& cpu, const uint8_t* work);
    uint16_t play_audio(const uint8_t* work);
    uint16_t stop_audio();
    uint16_t resume_audio();
    uint16_t device_open_close();
    uint16_t ioctl_location_of_head(i386::i386_t& cpu, uint32_t block, uint16_t count);
    uint16_t ioctl_volume_size(i386::i386_t& cpu, uint32_t block, uint16_t count);
    uint16_t ioctl_media_changed(i386::i386_t& cpu, uint32_t block, uint16_t count);
    uint16_t ioctl_audio_disk_info(i386::i386_t& cpu, uint32_t block, uint16_t count);
    uint16_t ioctl_audio_track_info(i386::i386_t& cpu, uint32_t block, uint16_t count);
    uint16_t ioctl_audio_q_channel(i386::i386_t& cpu, uint32_t block, uint16_t count);
    uint16_t ioctl_audio_status(i386::i386_t& cpu, uint32_t block, uint16_t count);

    // The zero-terminated text at a packed far address, the offset wrapping;
    // false when no zero byte lies within 65,536 bytes.
    bool read_string(uint32_t far_address, zul::string_t<char>& text);

    system_t& system;
    zul::logger_t* log;
    uint32_t header_segment = 0;
    uint32_t play_start = 0;
    uint32_t play_end = 0;
    uint32_t next_sector = first_pseudo_sector;
    // The gain until a generator exists.
    float volume = 1.0f;
    std::vector<file_entry_t> files;

private:
    bool get_directory_entry(i386::i386_t& cpu);

    // Guest memory at a packed far address plus `offset`, wrapping within
    // the segment.
    uint8_t read8(uint32_t far_address, uint16_t offset);
    void write8(uint32_t far_address, uint16_t offset, uint8_t value);
    void write16(uint32_t far_address, uint16_t offset, uint16_t value);
    void write32(uint32_t far_address, uint16_t offset, uint32_t value);

    // Owned through its base, whose type information every user of this
    // header has, so that code which links no audio can destroy the object.
    std::unique_ptr<audio_generator_t> generator;
    std::atomic<cdda_generator_t*> published{nullptr};
    std::mutex volume_lock;
};
