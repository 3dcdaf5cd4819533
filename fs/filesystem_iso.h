#pragma once

// A plain disc image: the data track as consecutive 2048-byte sectors and
// nothing else.

#include "fs/filesystem_cdrom.h"

class filesystem_iso_t : public filesystem_cdrom_t {
public:
    filesystem_iso_t(const std::filesystem::path& path, const dospath_t& subpath);
};
