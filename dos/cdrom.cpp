// The CD-ROM extension's INT 2Fh AH=15h services, its file list with pseudo
// sectors, and the CD-audio generator it hands out.

#include "dos/cdrom.h"

#include "audio/cdda_generator.h"
#include "cpu/i386.h"
#include "dos/dos.h"
#include "dos/guest_registers.h"
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "board/system.h"

#include <algorithm>

using namespace dos_registers;

namespace {

// Answers a guest's CD-ROM queries by dispatching on AL in `int2f_15`: some from constants,
// directory lookups through `find_file`, and driver requests through `device_request`. Guest
// addresses travel packed, offset high and segment low, and become linear ones only in `read8` and
// `write8`. Lookups append to `files`, taking consecutive sectors from `next_sector`, and
// `locate_sector` maps a sector back to a file and offset. The audio generator is built on first
// demand, and the track helpers read its back end's list under that back end's lock.
constexpr uint8_t cd_drive = 3;  // D:
constexpr uint32_t sector_bytes = 2048;

// The driver header programs find through AX=1501h; no device chain holds it
// and it carries no code, as programs reach the driver through AX=1510h.
constexpr uint8_t driver_header[22] = {
    0xFF, 0xFF, 0xFF, 0xFF,                  // next driver: end of chain
    0x00, 0xC8,                              // character device, IOCTL, open/close/removable
    0x00, 0x00, 0x00, 0x00,                  // strategy and interrupt entries
    'V', 'A', 'N', 'T', 'O', ' ', ' ', ' ',  // driver name
    0x00, 0x00,                              // reserved
    0x00,                                    // drive letter, not filled in
    0x01,                                    // units
};

} // namespace

cdrom_t::cdrom_t(system_t& machine) : system(machine), log(machine.logger("cdrom"))
{
    // Without a DOS there is nowhere to place the header, and `header_segment` stays 0.
    if (system.dos)
        header_segment = system.dos->allocate_stub_block(driver_header, sizeof driver_header);
}

cdrom_t::~cdrom_t() = default;

cdda_generator_t* cdrom_t::get_cdda_generator(bool create)
{
    // The acquire pairs with the release store below, so a menu thread that sees the pointer also
    // sees a fully built generator.
    cdda_generator_t* current = published.load(std::memory_order_acquire);
    if (current || !create)
        return current;
    // Only the emulation thread creates, so nothing else builds one meanwhile.
    auto made = std::make_unique<cdda_generator_t>(
        *system.audio, choose_cdda_backend(&system, *system.config->filesystems, *system.host, 'D'));
    // Seeding the volume and publishing form one step under the lock. A gain set earlier is
    // already in `volume`; one set later finds the pointer and is queued behind the seed.
    std::lock_guard guard(volume_lock);
    made->queue_event(audio_event_t::volume_word(volume));
    // Taken before the move, which leaves `made` empty.
    cdda_generator_t* created = made.get();
    generator = std::move(made);
    published.store(created, std::memory_order_release);
    return created;
}

void cdrom_t::set_cdda_volume(float gain)
{
    // Choosing between the queue and `volume` must not overlap the generator's creation, or the
    // gain could land in `volume` after it was read. Once a generator exists, `volume` is no
    // longer updated.
    std::lock_guard guard(volume_lock);
    if (cdda_generator_t* current = published.load(std::memory_order_acquire))
        current->queue_event(audio_event_t::volume_word(gain));
    else
        volume = gain;
}

void cdrom_t::disc_changed()
{
    if (cdda_generator_t* current = published.load(std::memory_order_acquire))
        current->backend->reload();
}

// Stopping does not build a generator. Unlike `stop_audio`, this leaves `play_start` as it was.
void cdrom_t::stop_cdda()
{
    if (cdda_generator_t* current = get_cdda_generator(false))
        current->queue_event(cdda_backend_t::ev_stop);
}

// The count is kept to 8 bits. The lock is released on return, so the list may change before a
// following `track_start`, whose range check covers an index that has become stale.
uint32_t cdrom_t::track_count(cdda_generator_t& cdda)
{
    std::lock_guard guard(cdda.backend->lock);
    return uint8_t(cdda.backend->tracks.size());
}

uint32_t cdrom_t::track_start(cdda_generator_t& cdda, uint32_t index)
{
    std::lock_guard guard(cdda.backend->lock);
    const auto& tracks = cdda.backend->tracks;
    return index < tracks.size() ? tracks[index].start : 0;
}

uint8_t cdrom_t::track_of(cdda_generator_t& cdda, uint32_t position)
{
    std::lock_guard guard(cdda.backend->lock);
    const auto& tracks = cdda.backend->tracks;
    const uint32_t n = uint8_t(tracks.size());
    if (n < 2)
        return 1;
    // Entry i starts track i + 1, so the first entry starting after the position has the number of
    // the track before it. With starts 0, 5500 and 20000, position 10000 stops at i = 2, track 2.
    // The comparison is signed so that positions in the 150 blocks before block 0 count as track
    // 1.
    for (uint32_t i = 1; i < n; ++i)
        if (int32_t(tracks[i].start) > int32_t(position))
            return uint8_t(i);
    return uint8_t(n);
}

uint32_t cdrom_t::red_book(uint32_t block)
{
    // Disc time runs 150 frames, two seconds, ahead of block numbers. Block 10000 becomes 10150,
    // which is 2:15 and 25 frames, packed in plain binary as 0x020F19.
    const int32_t x = int32_t(block + 150);
    return (uint32_t(x % 75) & 0xFF) | (uint32_t((x / 75) % 60) & 0xFF) << 8 | (uint32_t(x / 4500) & 0xFF) << 16;
}

zul::string_t<char> cdrom_t::status_text()
{
    cdda_generator_t* cdda = get_cdda_generator(false);
    if (!cdda || !cdda->is_playing())
        return "Stopped";
    const uint32_t p = cdda->play_position();
    const uint8_t t = track_of(*cdda, p);
    // Time within the track needs no 150-frame offset; only the disc time in brackets does. At
    // block 10000 of a track starting at 5500 the text shows 1:00 (2:15).
    const int32_t r = int32_t(p - track_start(*cdda, t - 1u));
    const int32_t a = int32_t(p + 150);
    zul::string_t<char> text;
    text.format("Playing Track %d, %d:%02d (%d:%02d)", t, r / 4500, (r / 75) % 60, a / 4500, (a / 75) % 60);
    return text;
}

// The returned pointer leads into `files` and is good only until the next new path is added, as
// the vector may move its entries. Failed lookups are not remembered, so they are tried again.
const cdrom_t::file_entry_t* cdrom_t::find_file(const dospath_t& path)
{
    for (const file_entry_t& entry : files)
        if (dospath_t::strnicmp(entry.path.c_str(), path.c_str(), 10000) == 0)
            return &entry;
    std::vector<filesystem_base_t::dirent_t> listed;
    system.config->filesystems->list(path, listed, false);
    if (listed.empty())
        return nullptr;
    const filesystem_base_t::dirent_t& first = listed.front();
    const uint8_t flags = first.attributes & filesystem_base_t::ATTRIB_DIRECTORY ? 0x02 : 0x00;
    // The size is recorded once, so a file that changes later keeps the extent it was first given.
    files.push_back({path, flags, next_sector, first.size});
    // Rounds up to whole sectors, in 64 bits so that sizes near 4 GiB do not wrap. 5000 bytes take
    // 3 sectors, 100 to 102, and the next file starts at 103. An empty file takes none.
    next_sector += uint32_t((uint64_t{first.size} + sector_bytes - 1) / sector_bytes);
    return &files.back();
}

// 0 can stand for "not found" because pseudo sectors start at 100.
uint32_t cdrom_t::sector_of(const dospath_t& path)
{
    const file_entry_t* entry = find_file(path);
    return entry ? entry->start : 0;
}

uint32_t cdrom_t::locate_sector(uint32_t sector, dospath_t& path) const
{
    for (const file_entry_t& entry : files) {
        // Testing the start first keeps the subtraction from wrapping, and the 64-bit product
        // keeps a distant sector from seeming to fit. In a 5000-byte file at 100, sector 102 gives
        // 4096 and is accepted; 103 gives 6144 and is not.
        if (entry.start <= sector && uint64_t{sector - entry.start} * sector_bytes < entry.size) {
            path = entry.path;
            return (sector - entry.start) * sector_bytes;
        }
    }
    return not_found;
}

uint8_t cdrom_t::read8(uint32_t far_address, uint16_t offset)
{
    // The offset sum is cut to 16 bits before the segment is added. 0x00101234 with offset 0 is
    // 1234:0010, linear 0x12350.
    return system.dos->peek8(uint16_t(far_address) * 16u + uint16_t((far_address >> 16) + offset));
}

void cdrom_t::write8(uint32_t far_address, uint16_t offset, uint8_t value)
{
    system.dos->poke8(uint16_t(far_address) * 16u + uint16_t((far_address >> 16) + offset), value);
}

void cdrom_t::write16(uint32_t far_address, uint16_t offset, uint16_t value)
{
    // Written bytewise so that a word at offset FFFFh continues at offset 0 of the same segment.
    write8(far_address, offset, uint8_t(value));
    write8(far_address, uint16_t(offset + 1), uint8_t(value >> 8));
}

void cdrom_t::write32(uint32_t far_address, uint16_t offset, uint32_t value)
{
    write16(far_address, offset, uint16_t(value));
    write16(far_address, uint16_t(offset + 2), uint16_t(value >> 16));
}

bool cdrom_t::read_string(uint32_t far_address, zul::string_t<char>& text)
{
    text.clear();
    for (uint32_t count = 0; count < 0x10000; ++count) {
        const uint8_t byte = read8(far_address, uint16_t(count));
        if (!byte)
            return true;
        text += char(byte);
    }
    return false;
}

bool cdrom_t::int2f_15(i386::i386_t& cpu)
{
    const uint8_t al = low(cpu, i386::EAX);
    const uint32_t es_bx = uint32_t(word(cpu, i386::EBX)) << 16 | segment(cpu, i386::ES);
    switch (al) {
    case 0x00:
        set_word(cpu, i386::EBX, 1);
        set_word(cpu, i386::ECX, cd_drive);
        return true;
    case 0x01:
        // A five-byte record: subunit 0, then a far pointer to offset 0 of the header's segment.
        write8(es_bx, 0, 0);
        write16(es_bx, 1, 0);
        write16(es_bx, 3, uint16_t(header_segment));
        return true;
    case 0x0B:
        set_word(cpu, i386::EBX, 0xADAD);
        set_word(cpu, i386::EAX, low(cpu, i386::ECX) == cd_drive ? 1 : 0);
        return true;
    case 0x0C:
        // Major version in the high byte and minor in the low one, both binary: 2 and 10.
        set_word(cpu, i386::EBX, 0x020A);
        return true;
    case 0x0D:
        write8(es_bx, 0, cd_drive);
        return true;
    case 0x0F: return get_directory_entry(cpu);
    case 0x10:
        if (low(cpu, i386::ECX) != cd_drive)
            return false;
        device_request(cpu, es_bx);
        return true;
    }
    system.fatal_error("Unimplemented INT 2Fh, AH=15h, AL=%02Xh", al);
}

bool cdrom_t::get_directory_entry(i386::i386_t& cpu)
{
    const uint8_t drive = low(cpu, i386::ECX);
    if (drive != cd_drive)
        return fail(cpu, 0x000F);
    zul::string_t<char> name;
    if (!read_string(uint32_t(word(cpu, i386::EBX)) << 16 | segment(cpu, i386::ES), name))
        return fail(cpu, 0x0002);
    // Leading backslashes are dropped before the root is put in front, so "\DATA\A.BIN" and
    // "DATA\A.BIN" both become "D:\DATA\A.BIN".
    size_t first = 0;
    while (first < name.size() && name[first] == '\\')
        ++first;
    name.erase(0, first);
    name.insert(0, {char('A' + drive), ':', '\\'});
    // The kernel's completion folds "." and "..", so one file has one entry
    // and nothing climbs above the root.
    dospath_t path(name.c_str());
    system.dos->resolve_path(path);
    const file_entry_t* entry = find_file(path);
    if (!entry)
        return fail(cpu, 0x0002);

    const zul::string_t<char> file_name = entry->path.filename().text();
    const uint8_t length = uint8_t(file_name.size());
    uint8_t record[33 + 255] = {};
    // The record length is kept even: a 7-character name gives 40, an 8-character one 41 plus a
    // pad byte, 42.
    record[0] = uint8_t(33 + length + (length % 2 == 0 ? 1 : 0));
    // Low byte first: start 100 and size 5000 are stored as 64 00 00 00 and 88 13 00 00.
    for (int k = 0; k < 4; ++k) {
        record[2 + k] = uint8_t(entry->start >> (8 * k));
        record[10 + k] = uint8_t(entry->size >> (8 * k));
    }
    record[25] = entry->flags;
    record[32] = length;
    std::copy_n(file_name.begin(), length, record + 33);
    // The buffer is at SI:DI, packed like the other guest addresses.
    const uint32_t buffer = uint32_t(word(cpu, i386::EDI)) << 16 | word(cpu, i386::ESI);
    for (uint16_t k = 0; k < 33u + length; ++k)
        write8(buffer, k, record[k]);
    set_word(cpu, i386::EAX, 0);
    return true;
}
