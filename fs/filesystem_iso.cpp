/*
 * Describes the whole image as one track from sector 0 with the lead-out after its last full
 * sector; both must be in place before load_iso9660 runs.
 */
#include "fs/filesystem_iso.h"

filesystem_iso_t::filesystem_iso_t(const std::filesystem::path& path, const dospath_t& subpath)
    : filesystem_cdrom_t(path) {
    as_image_error([&] {
        file_cdrom_chunk_t image(image_name, ISO_BLOCK_BYTES, 0, 0, 0);
        if (!image.is_open())
            throw filesys_exception_t("Unable to open file %s", image_name.c_str());
        tracks.push_back({image_name, 1, 0, ISO_BLOCK_BYTES, 0, 0, image.size()});
        add_lead_out(uint32_t(image.size() / ISO_BLOCK_BYTES));
        load_iso9660(subpath);
    });
}
