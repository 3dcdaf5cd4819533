// The CD-audio container CDDA.SOU that an installed game's CD drive plays:
// an 800-byte header of 100 little-endian slots { u32, u32 }, slot 0 the
// magic and version 1, slot 1 zero, slots 2.. one per track from the disc's
// second { data offset, start sector + 150 }, then the end entry { file
// size, lead-out + 150 }, then zeros; after it the raw 2,352-byte sectors of
// track 2 up to the lead-out. The first track (the data) is never stored;
// a sector the image cannot give is stored as silence.

#include <cstdlib>

#include "audio/cdda_sou_backend.h"
#include "install/checked_output.h"
#include "install/filesystem_copier.h"
#include "lib/exception.h"

namespace {

void put_u32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> 8 * i);
}

} // namespace

void filesystem_copier_t::build_cdda_sou(const std::filesystem::path& target_path, const dospath_t& path)
{
    set_detail("CD-ROM Audio");
    checked_output_t output(target_path);
    if (!output.is_open())
        throw zul::string_exception_t("Error creating file %s", shown_path(target_path).c_str());
    const auto* audio = cdda_source->find_cd_audio(uint16_t(std::atoi(path.c_str() + 1)));
    if (!audio || audio->audio_bytes() == 0)
        throw zul::string_exception_t("Error opening file %s", path.c_str());
    const std::vector<cdda_backend_t::track_t>& e = audio->backend->tracks;
    const size_t n = e.size();
    const auto writing_failed = [&] {
        return zul::string_exception_t("Error writing output file %s. Check available disk space.",
                                       shown_path(target_path).c_str());
    };

    uint8_t header[cdda_sou_backend_t::header_bytes] = {};
    for (size_t s = 2; s <= n; ++s) {
        put_u32(header + 8 * s, (e[s - 1].start - e[1].start) * cdda_backend_t::sector_size +
                                    cdda_sou_backend_t::header_bytes);
        put_u32(header + 8 * s + 4, e[s - 1].start + 150);
    }
    put_u32(header, cdda_sou_backend_t::magic);
    put_u32(header + 4, 1);
    if (output.write(header, sizeof(header)) != sizeof(header))
        throw writing_failed();

    uint8_t sector_bytes[cdda_backend_t::sector_size];
    size_t entry = 1;
    for (uint32_t sector = e[1].start; sector != e[n - 1].start; ++sector) {
        while (entry + 1 < n && e[entry + 1].start <= sector)
            ++entry;
        if (!audio->backend->read_sector(sector_bytes, e[entry], sector - e[entry].start))
            std::fill(std::begin(sector_bytes), std::end(sector_bytes), 0);
        const size_t written = output.write(sector_bytes, sizeof(sector_bytes));
        check_cancel();
        if (written != sizeof(sector_bytes))
            throw writing_failed();
        add_done(sizeof(sector_bytes));
    }
    if (!output.finish())
        throw writing_failed();
}
