/*
 * Turns the container's 800-byte header into a track list and its frames into 16-bit stereo
 * sectors. Loading picks the frame size that sector reads then use for both addressing and
 * decoding, so it has to come first. The opened file is kept for later reads, and each load
 * replaces it.
 */
#include "audio/cdda_sou_backend.h"

#include "lib/exception.h"
#include "lib/safe_buffer.h"

cdda_sou_backend_t::cdda_sou_backend_t(system_t* machine, opener_t opener, std::string label)
    : cdda_backend_t(machine), open(std::move(opener)), path(std::move(label))
{
    load_track_list();
    // A failed open only returns from the load, so it becomes an exception here.
    if (!file)
        throw zul::string_exception_t("Error opening CDDA.SOU file");
}

cdda_sou_backend_t::~cdda_sou_backend_t() { stop_worker(); }

void cdda_sou_backend_t::load_track_list()
{
    file = open();
    if (!file)
        return;
    uint8_t bytes[header_bytes];
    file->seek(0);
    if (file->read(bytes, header_bytes) != header_bytes)
        throw zul::string_exception_t("Unable to read TOC from CDDA.SOU");
    const zul::safe_buffer_t header(bytes, header_bytes);
    frame_bytes = header.get<uint32_t>(0) == magic && header.get<uint32_t>(4) == 1 ? sector_size : packed_frame_bytes;

    std::vector<track_t> list;
    list.push_back({.start = 0, .offset = 0, .sector_bytes = sector_size, .path = {}});
    for (uint32_t t = 2; t <= 99; ++t) {
        const uint32_t v = header.get<uint32_t>(8 * t + 4);
        if (v == 0)
            break;
        // A start before the disc's first sector would wrap and break the
        // ascending order every reader relies on.
        if (v < 150 || v - 150 < list.back().start)
            throw zul::string_exception_t("Unable to read TOC from CDDA.SOU");
        // Entry t keeps its offset at byte 8t and its start at 8t + 4, so entry 99 ends the header
        // and has no successor. The last used entry becomes the lead-out.
        const uint32_t w = t < 99 ? header.get<uint32_t>(8 * (t + 1) + 4) : 0;
        if (w)
            list.push_back({.start = v - 150, .offset = header.get<uint32_t>(8 * t), .sector_bytes = sector_size, .path = path});
        else
            list.push_back({.start = v - 150, .offset = 0, .sector_bytes = sector_size, .path = {}});
    }
    // The list is built aside, so a damaged header throws with the old tracks intact.
    std::lock_guard guard(lock);
    tracks = std::move(list);
}

bool cdda_sou_backend_t::read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector)
{
    if (!file)
        return false;
    const uint64_t at = uint64_t{sector} * frame_bytes + entry.offset;
    if (file->seek(at) != at)
        return false;
    if (frame_bytes == sector_size)
        return file->read(buffer, sector_size) == sector_size;
    uint8_t frame[packed_frame_bytes];
    if (file->read(frame, packed_frame_bytes) != packed_frame_bytes)
        return false;
    // One shift byte and 588 left/right pairs make 1,177 bytes. With 0x83 first, a left sample of
    // -5 becomes -5 * 256 = -1280, stored low byte first as 00 FB.
    const unsigned left_shift = frame[0] >> 4, right_shift = frame[0] & 0xF;
    for (uint32_t f = 0; f < sector_frames; ++f) {
        const uint16_t left = static_cast<uint16_t>(static_cast<int8_t>(frame[1 + 2 * f]) * (1 << left_shift));
        const uint16_t right = static_cast<uint16_t>(static_cast<int8_t>(frame[2 + 2 * f]) * (1 << right_shift));
        buffer[4 * f] = static_cast<uint8_t>(left);
        buffer[4 * f + 1] = static_cast<uint8_t>(left >> 8);
        buffer[4 * f + 2] = static_cast<uint8_t>(right);
        buffer[4 * f + 3] = static_cast<uint8_t>(right >> 8);
    }
    return true;
}
