#pragma once

// A FAT12 floppy image, copied whole into a RAM tree when constructed: the
// image file is never read again nor written, and guest changes stay in
// memory.
//
// Damaged images (bounds, cluster numbers outside the data area, chains
// that loop, folders met twice) raise "Damaged or corrupt image file".

#include <filesystem>

#include "fs/filesystem_ramfiles.h"

class filesystem_img_t : public filesystem_ramfiles_t {
public:
    filesystem_img_t(const std::filesystem::path& path, const dospath_t& subpath);
};
