/*
 * Reads the track table of the descriptor into `tracks`, then places the lead-out, and only after
 * that loads the file tree from the disc so described. The descriptor supplies positions and
 * sizes; the sectors themselves stay in the companion file each track names.
 */
#include "fs/filesystem_mdsmdf.h"

#include "lib/safe_buffer.h"

namespace {

constexpr uint32_t header_size = 120;
constexpr uint32_t block_size = 80;
constexpr uint32_t extra_size = 8;
constexpr uint8_t audio_mode = 0xA9;
constexpr uint8_t lead_out_point = 0xA2;

// Turns a block's minute, second and frame into a sector number, at 75 frames a second; 00:02:00
// gives 150 - 150 = 0, and earlier times come out negative.
int64_t msf_sectors(const zul::safe_buffer_t& block) {
    return block.get<uint8_t>(9) * 4500 + block.get<uint8_t>(10) * 75 + block.get<uint8_t>(11) - 150;
}

}  // namespace

filesystem_mdsmdf_t::filesystem_mdsmdf_t(const std::filesystem::path& path, const dospath_t& subpath)
    : filesystem_cdrom_t(path) {
    as_image_error([&] {
        read_descriptor();
        load_iso9660(subpath);
    });
}

void filesystem_mdsmdf_t::read_descriptor() {
    zul::safe_buffer_t descriptor;
    descriptor.load_file(image_name.string());
    zul::safe_buffer_t header = descriptor.subset(0, header_size);
    zul::string_t<char> signature;
    header.get_string(0, signature, 16);
    if (signature != "MEDIA DESCRIPTOR" || header.get<uint8_t>(16) != 1)
        throw filesys_exception_t("Not an MDS file or missing header");
    std::filesystem::path data = find_companion_file(image_name, ".mdf");

    bool late_layout = header.get<uint8_t>(17) > 3;
    uint8_t blocks = header.get<uint8_t>(late_layout ? 106 : 98);
    uint64_t offset = header.get<uint32_t>(late_layout ? 116 : 108);

    int64_t delta = 0, lead_out = 0;
    bool have_lead_out = false;
    for (uint32_t i = 0; i < blocks; ++i, offset += block_size) {
        zul::safe_buffer_t block = descriptor.subset(offset, block_size);
        uint8_t point = block.get<uint8_t>(4);
        if (!(point >= 1 && point <= 99) && point != lead_out_point)
            continue;
        zul::safe_buffer_t extra = descriptor.subset(block.get<uint32_t>(12), extra_size);
        if (point == lead_out_point) {
            lead_out = msf_sectors(block);
            have_lead_out = true;
            continue;
        }
        uint16_t sector_size = block.get<uint16_t>(16);
        uint32_t start = block.get<uint32_t>(36);
        tracks.push_back({data, point, uint8_t(block.get<uint8_t>(0) == audio_mode ? 0 : 16), sector_size, start,
                          block.get<uint32_t>(40), uint64_t(sector_size) * extra.get<uint32_t>(4)});
        // The last track in block order sets the shift between block times and start sectors. It
        // is applied after the loop because the lead-out block may come before the tracks: a track
        // at 00:02:00 starting at sector 0 gives 0, so a lead-out at 10:00:00 lands on sector
        // 44850.
        delta = int64_t(start) - msf_sectors(block);
    }
    // Without a lead-out block the disc ends with its last track.
    if (!have_lead_out && !tracks.empty() && tracks.back().sector_size != 0)
        add_lead_out(uint32_t(tracks.back().start + tracks.back().length / tracks.back().sector_size));
    else
        add_lead_out(uint32_t(delta + lead_out));
}
