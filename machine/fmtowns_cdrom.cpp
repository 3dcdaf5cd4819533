// The disk BIOS of the CD drive (INT 93h, device C0h) and the three
// controller ports that start-up code probes.

#include "machine/fmtowns.h"

#include "audio/cdda_generator.h"
#include "cpu/i386.h"
#include "dos/cdrom.h"
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "lib/file.h"
#include "lib/register_parts.h"
#include "board/system.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t cd_device = 0xC0;
constexpr uint32_t sector_bytes = 2048;
// Sector reads go through this much host memory at a time, whatever the
// guest asks for.
constexpr uint32_t read_chunk = 64 * 1024;


// Minute, second and frame of a sector count, in binary; disc times count
// the two seconds before sector 0.
std::array<uint8_t, 3> msf(int32_t sectors)
{
    // There are 75 frames in a second and 4500 in a minute: 10000 sectors give 2:13:25.
    return {uint8_t(sectors / 4500), uint8_t((sectors / 75) % 60), uint8_t(sectors % 75)};
}
std::array<uint8_t, 3> disc_time(uint32_t sector) { return msf(int32_t(sector) + 150); }
uint32_t sector_of(uint8_t minute, uint8_t second, uint8_t frame)
{
    // The inverse of disc_time(): 2:15:25 is 9000 + 1125 + 25 - 150 = sector 10000. The result is
    // unsigned, so the time must not be earlier than 0:02:00.
    return uint32_t(minute * 4500 + second * 75 + frame - 150);
}

} // namespace

uint8_t fmtowns_t::read_cd_status(uint32_t) { return cd_status; }

void fmtowns_t::write_cd_command(uint32_t, uint8_t value)
{
    // Only the low five bits select the command. Command 02h turns the initial status 03h into
    // 13h; other commands leave the status alone but still empty the parameter queue.
    if ((value & 0x1F) == 0x02)
        cd_status |= 0x10;
    cd_parameters.clear();
}

// A command takes at most eight parameter bytes; bytes written past them
// until the next command are dropped, so a program writing the port in a
// loop has nothing pile up.
void fmtowns_t::write_cd_parameter(uint32_t, uint8_t value)
{
    if (cd_parameters.size() < most_cd_parameters)
        cd_parameters.push_back(value);
}

void fmtowns_t::int93()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    const uint8_t function = zul::high_byte(eax);
    // AH=03h and 05h are served whatever device AL names. The remaining functions go on to the
    // device check, so they touch the audio generator only for C0h.
    switch (function) {
    case 0x03: zul::set_high_byte(eax, 0); return;
    case 0x05: read_sectors(); return;
    case 0x02: case 0x50: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: break;
    default: system.fatal_error("Unimplemented INT 93h, AH=%Xh", function);
    }
    if (uint8_t(eax) != cd_device) {
        zul::set_high_byte(eax, 0x02);
        return;
    }
    cdda_generator_t& cdda = *system.cdrom->get_cdda_generator(true);
    // Packs the end sector into the upper 32 bits, the start into bits 8-31 and the code 1 into
    // the low byte, so the start must fit in 24 bits. Start 100h and end 200h give
    // 0000020000010001h. The range is read when the lambda is called, so function 50h has to store
    // it first.
    const auto play = [&] { cdda.queue_event(uint64_t(cdda_end) << 32 | ((cdda_start << 8) & 0xFFFFFFFF) | 1); };
    switch (function) {
    case 0x02: {
        const uint32_t count = cdrom_t::track_count(cdda);
        // The count includes a closing entry after the real tracks, whose start is the end of the
        // disc. It is returned in BX:DX: 12345h gives BX=0001h and DX=2345h.
        const uint32_t end = cdrom_t::track_start(cdda, count - 1);
        zul::set_low_word(eax, 0x0004);
        zul::set_low_word(cpu.regs[i386::EBX], uint16_t(end >> 16));
        zul::set_low_word(cpu.regs[i386::EDX], uint16_t(end));
        zul::set_low_word(cpu.regs[i386::ECX], 0);
        return;
    }
    case 0x50: {
        // The six bytes at DS:DI are minute, second and frame of the start, then of the end.
        uint8_t times[6];
        for (uint32_t i = 0; i < 6; i++)
            times[i] = uint8_t(cpu.memory_read<0, 8>(real_address(cpu.regs[i386::EDI] + i)));
        cdda_start = sector_of(times[0], times[1], times[2]);
        cdda_end = sector_of(times[3], times[4], times[5]);
        play();
        break;
    }
    case 0x52:
    case 0x55:
        cdda.queue_event(2);
        // Storing the position as the new start lets function 56h resume from here to the
        // unchanged end.
        cdda_start = cdda.play_position();
        break;
    case 0x53: cdda_status(); return;
    case 0x54: read_toc(); return;
    case 0x56: play(); break;
    }
    zul::set_high_byte(eax, 0);
}

void fmtowns_t::read_sectors()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t* regs = cpu.regs;
    // The sector number is 24 bits wide, CL above DX: CL=01h and DX=2345h give 12345h.
    const uint32_t sector = (regs[i386::ECX] & 0xFF) << 16 | (regs[i386::EDX] & 0xFFFF);
    const uint32_t count = regs[i386::EBX] & 0xFFFF;
    // With CH zero the buffer is the real-mode address DS:DI; otherwise SI:DI is a 32-bit linear
    // address.
    const uint32_t destination = zul::high_byte(regs[i386::ECX]) == 0
                                     ? real_address(regs[i386::EDI])
                                     : (regs[i386::ESI] & 0xFFFF) << 16 | (regs[i386::EDI] & 0xFFFF);
    dospath_t path;
    const uint32_t offset = system.cdrom->locate_sector(sector, path);
    if (offset == cdrom_t::not_found) {
        zul::set_high_byte(regs[i386::EAX], 0x80);
        return;
    }
    // Successive reads from one file reuse the open handle; names are compared without regard to
    // case. After a failed open the handle is null, so the next call tries again even for the same
    // path.
    if (!cd_file || dospath_t::strnicmp(cd_file_path.c_str(), path.c_str(), 10000) != 0) {
        cd_file_path = path;
        cd_file = system.config->filesystems->open(path, 0);
    }
    if (!cd_file) {
        zul::set_high_byte(regs[i386::EAX], 0x80);
        return;
    }
    // Chunk by chunk: what the file does not hold arrives as zeros.
    std::vector<uint8_t> buffer(read_chunk);
    const uint64_t total = uint64_t(count) * sector_bytes;
    // One seek is enough, because each read continues where the previous chunk ended.
    cd_file->seek(offset);
    bool file_ended = false;
    for (uint64_t done = 0; done < total; done += read_chunk) {
        const uint32_t size = uint32_t(std::min<uint64_t>(read_chunk, total - done));
        const uint32_t got = file_ended ? 0 : cd_file->read(buffer.data(), size);
        // A short read marks the end, and later chunks are zeros without another read. For 40
        // sectors (81920 bytes) with 70000 left in the file, the second chunk gets 4464 bytes and
        // 11920 zeros.
        file_ended = got < size;
        std::fill(buffer.begin() + got, buffer.begin() + size, 0);
        cpu.memory_write_block(destination + uint32_t(done), buffer.data(), size, false);
    }
    zul::set_low_word(regs[i386::EBX], 0);
    zul::set_high_byte(regs[i386::EAX], 0);
}

void fmtowns_t::cdda_status()
{
    i386::i386_t& cpu = *system.cpu;
    cdda_generator_t& cdda = *system.cdrom->get_cdda_generator(true);
    const uint32_t records = cdrom_t::track_count(cdda);
    const uint32_t position = cdda.play_position();
    const uint8_t track = cdrom_t::track_of(cdda, position);
    // Track numbers start at 1 and the start table at 0. At position 10000 in a track starting at
    // 9250, the relative time is 0:10:00 and the absolute one 2:15:25.
    const uint32_t track_start = cdrom_t::track_start(cdda, track - 1u);
    const std::array<uint8_t, 3> relative = msf(int32_t(position - track_start));
    const std::array<uint8_t, 3> absolute = disc_time(position);
    const uint8_t bytes[10] = {uint8_t(std::min<uint32_t>(records & 0xFF, track) == 2 ? 0x40 : 0x00),
                               track,       0x01,        relative[0], relative[1], relative[2], 0x00,
                               absolute[0], absolute[1], absolute[2]};
    for (uint32_t i = 0; i < sizeof bytes; i++)
        cpu.memory_write<0, 8>(real_address(cpu.regs[i386::EDI] + i), bytes[i]);
    uint32_t& eax = cpu.regs[i386::EAX];
    // Writing all of AX also clears AH, so this function needs no separate success code.
    zul::set_low_word(eax, cdda.is_playing() ? 1 : 0);
}

void fmtowns_t::read_toc()
{
    i386::i386_t& cpu = *system.cpu;
    cdda_generator_t& cdda = *system.cdrom->get_cdda_generator(true);
    const uint32_t records = cdrom_t::track_count(cdda);
    // The 8-bit subtraction wraps for small counts: 1 and 2 become 254 and 255 and give 02h, while
    // 3 becomes 0 and gives 03h. The first and last track numbers follow.
    std::vector<uint8_t> bytes = {uint8_t(uint8_t(records - 3) < 254 ? 0x03 : 0x02), 0x01, uint8_t(records - 1)};
    const std::array<uint8_t, 3> end = disc_time(cdrom_t::track_start(cdda, records - 1));
    bytes.insert(bytes.end(), end.begin(), end.end());
    if ((records & 0xFF) != 1) {
        // Stops before the closing entry, whose time is already in the header. The record takes 6
        // bytes plus 3 per track, so three tracks need 15 bytes at DS:DI.
        for (uint32_t i = 0; i + 1 < records; i++) {
            std::array<uint8_t, 3> start = disc_time(cdrom_t::track_start(cdda, i));
            // The first track is marked by bit 7 of its minute: a start at 0:02:00 is stored as
            // 80h 02h 00h.
            if (i == 0)
                start[0] |= 0x80;
            bytes.insert(bytes.end(), start.begin(), start.end());
        }
    }
    for (uint32_t i = 0; i < bytes.size(); i++)
        cpu.memory_write<0, 8>(real_address(cpu.regs[i386::EDI] + i), bytes[i]);
    zul::set_high_byte(cpu.regs[i386::EAX], 0);
}
