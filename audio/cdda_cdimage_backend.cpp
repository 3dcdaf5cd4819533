#include "audio/cdda_cdimage_backend.h"

#include "fs/filesystem_cdrom.h"

cdda_cdimage_backend_t::cdda_cdimage_backend_t(system_t* machine, filesystem_cdrom_t& image)
    : cdda_backend_t(machine), image(image) {
    load_track_list();
}

void cdda_cdimage_backend_t::load_track_list() {
    const std::vector<filesystem_cdrom_t::track_t>& records = image.tracks;
    if (records.empty())
        return;
    // The offset points past the sector header, at the user data, so that a
    // sector read is a plain seek and read of `sector_bytes`-spaced data.
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        const filesystem_cdrom_t::track_t& record = records[i];
        tracks.push_back({.start = record.start,
                          .offset = record.file_offset + record.header_skip,
                          .sector_bytes = record.sector_size,
                          .path = record.file});
    }
    tracks.push_back({.start = records.back().start, .offset = 0, .sector_bytes = 2352, .path = {}});
}

cdda_cdimage_backend_t::~cdda_cdimage_backend_t() { stop_worker(); }

bool cdda_cdimage_backend_t::read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector) {
    if (entry.path != current_file) {
        current_file = entry.path;
        file = std::make_unique<zul::input_file_t>(current_file.string());
        if (!file->is_open())
            file.reset();
    }
    if (!file)
        return false;
    // In 64 bits: images pass 4 GiB.
    const uint64_t at = uint64_t{sector} * entry.sector_bytes + entry.offset;
    return file->seek(at) == at && file->read(buffer, sector_size) == sector_size;
}
