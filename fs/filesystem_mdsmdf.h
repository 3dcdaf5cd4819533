#pragma once

// A disc image of a binary descriptor (.MDS, "MEDIA DESCRIPTOR") holding
// the table of contents and a data file (.MDF) holding the sectors.

#include "fs/filesystem_cdrom.h"

class filesystem_mdsmdf_t : public filesystem_cdrom_t {
public:
    filesystem_mdsmdf_t(const std::filesystem::path& path, const dospath_t& subpath);

private:
    void read_descriptor();
};
